/*
 * Shows the luminaires of a register in a searchable table, with the operations of the chosen one
 * as text, and offers exports, reports and certificates. Two models supply the data, from a
 * separate reading register if there is one and otherwise from the recording one. The search, the
 * period and refresh() note the current serial number, change the models and hand the number to
 * select(), which leads to showHistory(). A new register waits in m_waiting while a cell is being
 * edited, and both models switch to it before the old one is destroyed. Messages reach the status
 * label through tell().
 */
#include "registerwindow.h"
#include "certificatesaver.h"
#include "filefolders.h"
#include "handoverjob.h"
#include "leadingcolumnsview.h"
#include "loghtml.h"
#include "luminairehistorymodel.h"
#include "luminairetablemodel.h"
#include "periodbar.h"
#include "reportdialog.h"
#include "resultwords.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "ui_registerwindow.h"
#include "windowmemory.h"
#include "workplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace {

// When an operation of the history started, in the place where the log shows the time.
QString historyTime(const QDateTime &started)
{
    return TimeFormat::shownWithSeconds(started);
}

} // namespace

// Where the window keeps its size, place and columns between runs.
QString RegisterWindow::memoryKey()
{
    return QStringLiteral("registerWindow");
}

// The recording register is held as a plain pointer and not deleted here, while the reading one is
// owned. Without a reading register both models read the recording one; the table model is given
// the recording one in either case. The history is first shown near the end, once the table and
// the models are set up, and with no luminaire chosen it shows the prompt to choose one.
RegisterWindow::RegisterWindow(LuminaireRegister *recording,
                               std::unique_ptr<LuminaireRegister> reading, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_RegisterWindow)
    , m_recording(recording)
    , m_reading(std::move(reading))
    , m_luminaires(
          new LuminaireTableModel(m_reading ? m_reading.get() : recording, recording, this))
    , m_history(new LuminaireHistoryModel(m_reading ? m_reading.get() : recording, this))
    , m_periodBar(new PeriodBar(this))
    , m_certificates(new CertificateSaver(this))
{
    ui->setupUi(this);
    QPushButton *close = ui->buttonBox->button(QDialogButtonBox::Close);
    close->setText(Texts::RegisterView::close());
    // Enter belongs to the search and the table: it never closes the window.
    close->setAutoDefault(false);
    close->setDefault(false);
    applyLogColours();
    m_periodBar->setObjectName(QStringLiteral("periodBar"));
    // A widget inserted at the splitter's index lands right above it, so rows stack in the order
    // they are put in: the period bar here, then the due row and its label from setUpChecks().
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->splitter), m_periodBar);
    connect(m_periodBar, &PeriodBar::periodChanged, this, &RegisterWindow::setPeriod);
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this,
            &RegisterWindow::reject);
    showSource();

    LeadingColumnsView *table = ui->tableView_luminaires;
    setUpTable();
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 2);

    // A view gets a new selection model whenever a model is set on it, so this connection has to
    // follow setUpTable() and would be lost if another model were set later.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RegisterWindow::showHistory);
    connect(ui->lineEdit_search, &QLineEdit::textChanged, this, &RegisterWindow::search);
    // Enter takes the search to the luminaires it found.
    connect(ui->lineEdit_search, &QLineEdit::returnPressed, this, [this, table] {
        if (m_luminaires->rowCount() == 0)
            return;
        // A row already chosen is kept; otherwise the first one becomes current, which also brings
        // up its history.
        if (!table->currentIndex().isValid())
            table->setCurrentIndex(m_luminaires->index(0, LuminaireTableModel::Place));
        table->setFocus(Qt::OtherFocusReason);
    });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        ui->lineEdit_search->setFocus(Qt::ShortcutFocusReason);
        ui->lineEdit_search->selectAll();
    });
    connect(m_luminaires, &LuminaireTableModel::fieldSaved, this,
            [this](const QByteArray &serialNumber) {
                tell(Texts::RegisterView::saved(SerialNumber::shown(serialNumber)));
                emit fieldSaved(serialNumber);
            });
    connect(m_luminaires, &LuminaireTableModel::registerUnreadable, this, &RegisterWindow::tell);
    connect(m_history, &LuminaireHistoryModel::registerUnreadable, this, &RegisterWindow::tell);
    for (const auto notSaved :
         {&LuminaireTableModel::fieldNotSaved, &LuminaireTableModel::fieldRefused})
        connect(m_luminaires, notSaved, this,
                [this](const QString &why) { tell(Texts::RegisterView::notSaved(why)); });
    // The history is loaded in chunks: reaching the end of the text appends the next one, so a
    // long history does not have to be laid out at once.
    connect(ui->textBrowser_history->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) {
                if (value == ui->textBrowser_history->verticalScrollBar()->maximum())
                    showMoreHistory();
            });

    connect(ui->pushButton_exportLuminaires, &QPushButton::clicked, this, [this] {
        const QString path = askPath(Texts::RegisterView::saveLuminairesTitle(),
                                     Texts::RegisterView::luminairesFileName(QDate::currentDate()),
                                     Texts::RegisterView::csvFilter(), QStringLiteral("csv"));
        if (!path.isEmpty())
            exportLuminaires(path);
    });
    addScopeMenu(ui->pushButton_exportHistory, Texts::RegisterView::saveHistoryTitle(),
                 Texts::RegisterView::historyFileName(QDate::currentDate()),
                 Texts::RegisterView::csvFilter(), QStringLiteral("csv"),
                 &RegisterWindow::exportHistory);
    addScopeMenu(ui->pushButton_report, Texts::RegisterView::saveReportTitle(),
                 Texts::RegisterView::reportFileName(QDate::currentDate()),
                 Texts::RegisterView::pdfFilter(), QStringLiteral("pdf"),
                 &RegisterWindow::saveReport, &RegisterWindow::askReport);
    setUpChecks();
    showHistory();
    WindowMemory::restoreGeometry(this, memoryKey(), size());
}

// What is due and the certificates of the checks, in a row of their own under the period.
void RegisterWindow::setUpChecks()
{
    auto *due = new QCheckBox(Texts::Check::dueFilter(), this);
    due->setObjectName(QStringLiteral("checkBox_due"));
    due->setToolTip(Texts::Check::dueFilterTip());
    auto *days = new QSpinBox(this);
    days->setObjectName(QStringLiteral("spinBox_dueDays"));
    days->setRange(0, 3660);
    days->setValue(30);
    days->setSuffix(Texts::Check::dueFilterDays());
    // The check's own row under the period, its certificates at the end: beside the search and
    // the other exports they would make the window too wide for a small screen at a large scale.
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(due);
    dueRow->addWidget(days);
    dueRow->addStretch();
    ui->verticalLayout->insertLayout(ui->verticalLayout->indexOf(ui->splitter), dueRow);
    // The days alone would read as if the overdue were left out. Under the row, not in it: beside
    // the days it would make the window too wide for a small screen at a large scale.
    auto *overdueToo = new QLabel(Texts::Check::dueFilterOverdue(), this);
    overdueToo->setObjectName(QStringLiteral("label_dueOverdue"));
    overdueToo->setIndent(due->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          due->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->splitter), overdueToo);
    const auto apply = [this, due, days] {
        m_luminaires->setDueWithin(due->isChecked() ? std::optional<int>(days->value())
                                                    : std::nullopt);
        select(currentSerialNumber());
    };
    connect(due, &QCheckBox::toggled, this, apply);
    // With the box unticked the days filter nothing, so turning the spin box then must not read
    // the table again.
    connect(days, &QSpinBox::valueChanged, this, [due, apply] {
        if (due->isChecked())
            apply();
    });

    auto *certificates = new QPushButton(Texts::Check::certificatesButton(), this);
    certificates->setObjectName(QStringLiteral("pushButton_certificates"));
    dueRow->addWidget(certificates);
    addScopeMenu(certificates, Texts::Check::saveCertificatesTitle(),
                 Texts::Check::certificatesFileName(QDate::currentDate()),
                 Texts::RegisterView::pdfFilter(), QStringLiteral("pdf"),
                 &RegisterWindow::saveCertificates);
    connect(m_certificates, &CertificateSaver::saved, this,
            [this](const QString &path, const QString &error) {
                tell(error.isEmpty() ? Texts::Check::certificatesSaved(reading()->source(), path)
                                     : Texts::RegisterView::notSavedTo(path, error));
            });
}

// The days are set before the box is ticked. With the box unticked, showDueWithin(14) changes the
// spin box without filtering, and the tick then applies 14 in one go. With the box already ticked,
// the change of days applies itself and setChecked() does nothing. No value unticks the box and
// leaves the days as they were; numbers outside 0 to 3660 are pulled into that range by the spin
// box.
void RegisterWindow::showDueWithin(std::optional<int> days)
{
    // These names are the ones given in setUpChecks(). Changed in one place only, findChild()
    // would return null and the lines below would crash.
    auto *due = findChild<QCheckBox *>(QStringLiteral("checkBox_due"));
    auto *spin = findChild<QSpinBox *>(QStringLiteral("spinBox_dueDays"));
    if (days)
        spin->setValue(*days);
    due->setChecked(days.has_value());
}

RegisterWindow::~RegisterWindow()
{
    // A report being written is let finish.
    delete m_report;
    // Saved while the table and its model are still whole, since the columns are read from them.
    rememberLayout();
    // The rows read hold the reading register's connection, which goes before the models do.
    m_luminaires->letGo();
    m_history->letGo();
    delete ui;
}

const LuminaireRegister *RegisterWindow::readingRegister() const
{
    return m_reading ? m_reading.get() : m_recording;
}

LuminaireRegister *RegisterWindow::reading()
{
    return m_reading ? m_reading.get() : m_recording;
}

void RegisterWindow::showNote(const QString &text)
{
    // An empty note clears the label only if the label still shows the previous note. If "Saved"
    // has replaced the note in the meantime, taking the note back leaves "Saved" standing. A note
    // with text replaces whatever is shown.
    if (!text.isEmpty() || ui->label_status->text() == m_note)
        tell(text);
    m_note = text;
}

void RegisterWindow::showSource()
{
    const LuminaireRegister *reading = readingRegister();
    const bool open = reading->isOpen();
    if (open) {
        ui->label_file->setText(Texts::RegisterView::shown(reading->source()));
    } else {
        // Nothing is read where nothing is recorded; why records are not kept says it all.
        QString problem = m_recording->problem();
        // The recording register's problem comes first; the reading one's is used only when the
        // other has none to tell.
        if (problem.isEmpty())
            problem = reading->problem();
        ui->label_file->setText(problem.isEmpty() ? Texts::RegisterView::notOpen()
                                                  : Texts::RegisterView::notKept(problem));
    }
    for (QWidget *needsRegister :
         {static_cast<QWidget *>(ui->lineEdit_search), static_cast<QWidget *>(ui->splitter),
          static_cast<QWidget *>(ui->pushButton_exportLuminaires),
          static_cast<QWidget *>(ui->pushButton_exportHistory),
          static_cast<QWidget *>(ui->pushButton_report)})
        needsRegister->setEnabled(open);
}

void RegisterWindow::read(std::unique_ptr<LuminaireRegister> reading)
{
    // If a cell is being typed in, refresh() returns early and the register stays here for a later
    // refresh; a newer one handed in meanwhile takes its place.
    m_waiting = std::move(reading);
    refresh();
}

void RegisterWindow::useWaitingRegister()
{
    if (!m_waiting)
        return;
    // The plain pointer stays good after the move below, which hands over ownership and leaves the
    // register itself where it is in memory.
    LuminaireRegister *next = m_waiting.get();
    // Both models let go of the register read until now before it goes.
    m_history->setRegister(next);
    m_luminaires->setReadingRegister(next);
    m_reading = std::move(m_waiting);
    showSource();
}

void RegisterWindow::addScopeMenu(QPushButton *button, const QString &title, const QString &name,
                                  const QString &filter, const QString &suffix,
                                  bool (RegisterWindow::*save)(const QString &, Scope),
                                  bool (RegisterWindow::*ask)())
{
    auto *menu = new QMenu(button);
    // Both texts stay empty until the menu opens, because they depend on the selection and the
    // search at that moment.
    QAction *selected = menu->addAction(QString());
    QAction *shown = menu->addAction(QString());
    connect(menu, &QMenu::aboutToShow, this, [this, selected, shown] {
        const qsizetype count = ui->tableView_luminaires->selectionModel()->selectedRows().size();
        selected->setText(Texts::RegisterView::selectedLuminaires(int(count)));
        selected->setEnabled(count > 0);
        shown->setText(ui->lineEdit_search->text().isEmpty()
                           ? Texts::RegisterView::allLuminaires()
                           : Texts::RegisterView::foundLuminaires());
    });
    // scope is captured with an initialiser because C++17 does not let a lambda capture a
    // structured binding by its name alone.
    for (const auto &[action, scope] :
         {std::pair{selected, Scope::Selected}, std::pair{shown, Scope::Shown}}) {
        connect(action, &QAction::triggered, this,
                [this, title, name, filter, suffix, save, ask, scope = scope] {
                    // The optional question comes before the file dialog, and a false answer ends
                    // the export before a path is asked for. Where no question was passed, ask is
                    // null and is skipped.
                    if (ask && !(this->*ask)())
                        return;
                    const QString path = askPath(title, name, filter, suffix);
                    if (!path.isEmpty())
                        (this->*save)(path, scope);
                });
    }
    button->setMenu(menu);
}

QString RegisterWindow::askPath(const QString &title, const QString &name, const QString &filter,
                                const QString &suffix)
{
    QString path = QFileDialog::getSaveFileName(
        this, title, FileFolders::inLast(name + QLatin1Char('.') + suffix), filter);
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    FileFolders::remember(path);
    return path;
}

void RegisterWindow::tell(const QString &text)
{
    ui->label_status->setText(text);
}

bool RegisterWindow::typing() const
{
    return !ui->tableView_luminaires->openEditors().isEmpty();
}

QByteArray RegisterWindow::currentSerialNumber() const
{
    const QModelIndex current = ui->tableView_luminaires->currentIndex();
    return current.isValid() ? m_luminaires->serialNumber(current.row()) : QByteArray();
}

// Makes the luminaire with this serial number current again after the models changed. The number
// is used and not the row, because a search or refresh moves rows: what was row 7 may now be row 2
// or be gone.
void RegisterWindow::select(const QByteArray &serialNumber)
{
    // -1 stands for no such row. Then a table with exactly one row, and no more to fetch, has row
    // 0 chosen; with several rows left, none is chosen on the technician's behalf.
    const int row = serialNumber.isEmpty() ? -1 : m_luminaires->rowOf(serialNumber);
    // One luminaire found is the one looked for.
    const bool onlyOne = m_luminaires->rowCount() == 1 && !m_luminaires->canFetchMore();
    // A reset model leaves the view without a current row and says nothing; choosing a row
    // again tells.
    if (row >= 0 || onlyOne)
        ui->tableView_luminaires->selectRow(row >= 0 ? row : 0);
    else
        showHistory();
}

void RegisterWindow::refresh()
{
    // Reading the register again would take away a place or a note being typed.
    if (typing()) {
        // Marks that a refresh was asked for and put off; a register in m_waiting stays there
        // untouched.
        m_stale = true;
        return;
    }
    m_stale = false;
    // Read before the models change, because a reset takes the current row away and the number
    // with it.
    const QByteArray current = currentSerialNumber();
    if (m_waiting)
        useWaitingRegister();
    else
        m_luminaires->refresh();
    select(current);
}

void RegisterWindow::search(const QString &text)
{
    // Taken before setSearch() for the same reason as in refresh(): afterwards the view may have
    // no current row to ask.
    const QByteArray current = currentSerialNumber();
    m_luminaires->setSearch(text);
    select(current);
}

void RegisterWindow::showHistory()
{
    const QByteArray serialNumber = currentSerialNumber();
    ui->textBrowser_history->clear();
    m_historyShown = 0;
    if (serialNumber.isEmpty()) {
        // The model is told too. Left with the old number, it would give showMoreHistory() that
        // luminaire's operations to append again once the scroll bar reached its end.
        m_history->setSerialNumber({});
        ui->label_history->setText(Texts::RegisterView::chooseLuminaire());
        return;
    }
    ui->label_history->setText(Texts::RegisterView::history(SerialNumber::shown(serialNumber)));
    // The model needs the new number before showMoreHistory() asks it for rows, or the text would
    // start with the previous luminaire's operations.
    m_history->setSerialNumber(serialNumber);
    showMoreHistory();
    ui->textBrowser_history->verticalScrollBar()->setValue(0);
}

void RegisterWindow::showMoreHistory()
{
    // The goal counts operations, not lines of text. With a chunk of, say, 50 and 50 already shown
    // it is 100; a history of 70 runs out of rows to fetch, last becomes 70 and only operations 50
    // to 69 are appended.
    const int until = m_historyShown + HistoryChunk;
    while (m_history->rowCount() < until && m_history->canFetchMore())
        m_history->fetchMore();
    const int last = std::min(until, m_history->rowCount());
    // Nothing new to show: the scroll bar may reach its end again and again once the history is
    // complete.
    if (m_historyShown >= last)
        return;
    QScrollBar *bar = ui->textBrowser_history->verticalScrollBar();
    // Appending can move the bar, and a bar at its end calls showMoreHistory(). Without the block
    // one call could set off the next while this loop is still running.
    const QSignalBlocker quiet(bar);
    const int position = bar->value();
    for (; m_historyShown < last; ++m_historyShown) {
        const OperationRecord operation = m_history->operation(m_historyShown);
        const QString time = historyTime(operation.started);
        // Every entry of an operation carries the time the operation started, not a time of its
        // own.
        for (const OperationRecord::Entry &entry : operation.entries)
            ui->textBrowser_history->append(
                LogHtml::line(entry.kind, entry.text, time, m_logColours));
    }
    // The reader stays at the lines being read instead of being carried to the new end, and
    // reaching that end later loads the next chunk.
    bar->setValue(position);
}

Period RegisterWindow::period() const
{
    return m_periodBar->period();
}

void RegisterWindow::setPeriod(const Period &period)
{
    const QByteArray current = currentSerialNumber();
    // The history model has the new period before select() runs, since choosing a row there
    // already fills the history text.
    m_history->setPeriod(period);
    m_luminaires->setPeriod(period);
    select(current);
    // select() leads to showHistory() only if the current row changes or no row is chosen. If the
    // same row simply stays current, the text would still be that of the old period, so it is
    // written anew here, at worst a second time.
    showHistory();
}

void RegisterWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The search and the table have had their say; the window stays.
        event->accept();
        return;
    case Qt::Key_Escape:
        // A search is cleared before the window goes.
        if (focusWidget() == ui->lineEdit_search && !ui->lineEdit_search->text().isEmpty()) {
            ui->lineEdit_search->clear();
            event->accept();
            return;
        }
        // Esc gives up the cell being typed, not the window.
        if (typing()) {
            const QList<QWidget *> editors = ui->tableView_luminaires->openEditors();
            // An item view's editor is a child of the viewport, whose parent is the view, hence
            // two steps up. If that widget is no item view, the cast gives null and the editor is
            // left alone. closeEditor is emitted without commitData, so the typed text is not
            // written to the model.
            for (QWidget *editor : editors) {
                // Each view closes its own editor, through its own delegate.
                auto *view =
                    qobject_cast<QAbstractItemView *>(editor->parentWidget()->parentWidget());
                if (view)
                    emit view->itemDelegate()->closeEditor(editor,
                                                           QAbstractItemDelegate::RevertModelCache);
            }
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// Its frame is known now: the whole window, frame and all, goes within the screen.
void RegisterWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    WindowMemory::fitOnScreen(this);
}

void RegisterWindow::hideEvent(QHideEvent *event)
{
    // Saved at each hiding as well as in the destructor, so the layout is kept even if the window
    // is hidden long before it is destroyed.
    rememberLayout();
    QDialog::hideEvent(event);
}

void RegisterWindow::changeEvent(QEvent *event)
{
    // The log colours depend on the palette, so they are worked out again when it changes while
    // the window is open, and lines appended later use the new ones.
    if (event->type() == QEvent::PaletteChange)
        applyLogColours();
    QDialog::changeEvent(event);
}

// The history looks as the main window's log does.
void RegisterWindow::applyLogColours()
{
    LogColours::apply(ui->textBrowser_history, palette(), m_logColours);
}

void RegisterWindow::rememberLayout()
{
    // The constructor restores the geometry with the same key, so changing memoryKey() would make
    // the window lose the size and place it had saved.
    WindowMemory::saveGeometry(this, memoryKey());
    WindowMemory::saveTable(ui->tableView_luminaires, memoryKey(),
                            LuminaireTableModel::ColumnNameRole);
}
