#include "registerwindow.h"
#include "certificatesaver.h"
#include "duedelegate.h"
#include "handoverreport.h"
#include "loghtml.h"
#include "luminairehistorymodel.h"
#include "luminairetablemodel.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"
#include "ui_registerwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>

#include <algorithm>

namespace {

// When an operation of the history started, in the place where the log shows the time.
QString historyTime(const QDateTime &started)
{
    return TimeFormat::shownWithSeconds(started);
}

} // namespace

RegisterWindow::RegisterWindow(LuminaireRegister *recording,
                               std::unique_ptr<LuminaireRegister> reading, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_RegisterWindow)
    , m_recording(recording)
    , m_reading(std::move(reading))
    , m_luminaires(
          new LuminaireTableModel(m_reading ? m_reading.get() : recording, recording, this))
    , m_history(new LuminaireHistoryModel(m_reading ? m_reading.get() : recording, this))
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
    , m_certificates(new CertificateSaver(this))
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Close)->setText(Texts::RegisterView::close());
    showSource();

    QTableView *table = ui->tableView_luminaires;
    table->setModel(m_luminaires);
    table->horizontalHeader()->setSortIndicator(LuminaireTableModel::SerialNumber,
                                                Qt::AscendingOrder);
    table->setSortingEnabled(true);
    const QFontMetrics metrics(table->font());
    const int padding = 3 * metrics.averageCharWidth();
    const auto header = [this](int column) {
        return m_luminaires->headerData(column, Qt::Horizontal).toString();
    };
    const int widths[LuminaireTableModel::ColumnCount] = {
        metrics.horizontalAdvance(QStringLiteral("0000 0000 0000 0000")) + padding,
        metrics.averageCharWidth() * 24,
        metrics.averageCharWidth() * 18,
        metrics.horizontalAdvance(header(LuminaireTableModel::FirmwareVersion)) + padding,
        metrics.horizontalAdvance(header(LuminaireTableModel::Temperature)) + padding,
        metrics.horizontalAdvance(Texts::Operation::title(OperationKind::SerialNumber)) + padding,
        metrics.horizontalAdvance(OperationRecord::outcomeText(OperationRecord::Warning)) + padding,
        metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + padding,
        metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + padding,
        metrics.horizontalAdvance(Texts::Check::verdict(Verdict::FitWithRemarks)) + padding,
        metrics.horizontalAdvance(header(LuminaireTableModel::NextDue)) + padding,
    };
    for (int column = 0; column < LuminaireTableModel::ColumnCount; ++column)
        table->setColumnWidth(column, widths[column]);
    ui->splitter->setStretchFactor(0, 3);
    ui->splitter->setStretchFactor(1, 2);

    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RegisterWindow::showHistory);
    connect(ui->lineEdit_search, &QLineEdit::textChanged, this, &RegisterWindow::search);
    // Queued: once the view has let go of the editor.
    connect(
        table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this] {
            if (m_stale)
                refresh();
        },
        Qt::QueuedConnection);
    // Enter takes the search to the luminaires it found.
    connect(ui->lineEdit_search, &QLineEdit::returnPressed, this, [this, table] {
        if (m_luminaires->rowCount() == 0)
            return;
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
    connect(m_luminaires, &LuminaireTableModel::fieldNotSaved, this,
            [this](const QString &why) { tell(Texts::RegisterView::notSaved(why)); });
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
                 &RegisterWindow::saveReport);
    setUpChecks();
    showHistory();
}

// What is due: the filter beside the search, and the certificates beside the other exports.
void RegisterWindow::setUpChecks()
{
    ui->tableView_luminaires->setItemDelegateForColumn(LuminaireTableModel::NextDue,
                                                       new DueDelegate(this));
    auto *due = new QCheckBox(Texts::Check::dueFilter(), this);
    due->setObjectName(QStringLiteral("checkBox_due"));
    auto *days = new QSpinBox(this);
    days->setObjectName(QStringLiteral("spinBox_dueDays"));
    days->setRange(0, 3660);
    days->setValue(30);
    days->setSuffix(Texts::Check::dueFilterDays());
    ui->horizontalLayout_search->addWidget(due);
    ui->horizontalLayout_search->addWidget(days);
    const auto apply = [this, due, days] {
        m_luminaires->setDueWithin(due->isChecked() ? std::optional<int>(days->value())
                                                    : std::nullopt);
        select(currentSerialNumber());
    };
    connect(due, &QCheckBox::toggled, this, apply);
    connect(days, &QSpinBox::valueChanged, this, [due, apply] {
        if (due->isChecked())
            apply();
    });

    auto *certificates = new QPushButton(Texts::Check::certificatesButton(), this);
    certificates->setObjectName(QStringLiteral("pushButton_certificates"));
    ui->horizontalLayout_buttons->insertWidget(
        ui->horizontalLayout_buttons->indexOf(ui->pushButton_report) + 1, certificates);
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

void RegisterWindow::showDueWithin(std::optional<int> days)
{
    auto *due = findChild<QCheckBox *>(QStringLiteral("checkBox_due"));
    auto *spin = findChild<QSpinBox *>(QStringLiteral("spinBox_dueDays"));
    if (days)
        spin->setValue(*days);
    due->setChecked(days.has_value());
}

bool RegisterWindow::saveCertificates(const QString &path, Scope scope)
{
    QList<CheckRecord> checks;
    for (const QByteArray &serialNumber : chosenSerialNumbers(scope)) {
        if (const auto check = reading()->lastCheck(serialNumber))
            checks.append(*check);
    }
    if (checks.isEmpty()) {
        tell(Texts::Check::noChecks());
        return false;
    }
    return m_certificates->save(path, checks);
}

RegisterWindow::~RegisterWindow()
{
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

void RegisterWindow::showSource()
{
    const LuminaireRegister *reading = readingRegister();
    const bool open = reading->isOpen();
    if (open) {
        ui->label_file->setText(Texts::RegisterView::shown(reading->source()));
    } else {
        // Nothing is read where nothing is recorded; why records are not kept says it all.
        QString problem = m_recording->problem();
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
    m_waiting = std::move(reading);
    refresh();
}

void RegisterWindow::useWaitingRegister()
{
    if (!m_waiting)
        return;
    LuminaireRegister *next = m_waiting.get();
    // Both models let go of the register read until now before it goes.
    m_history->setRegister(next);
    m_luminaires->setReadingRegister(next);
    m_reading = std::move(m_waiting);
    showSource();
}

void RegisterWindow::addScopeMenu(QPushButton *button, const QString &title, const QString &name,
                                  const QString &filter, const QString &suffix,
                                  bool (RegisterWindow::*save)(const QString &, Scope))
{
    auto *menu = new QMenu(button);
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
    for (const auto &[action, scope] :
         {std::pair{selected, Scope::Selected}, std::pair{shown, Scope::Shown}}) {
        connect(action, &QAction::triggered, this,
                [this, title, name, filter, suffix, save, scope = scope] {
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
        this, title, m_folder + QLatin1Char('/') + name + QLatin1Char('.') + suffix, filter);
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    m_folder = QFileInfo(path).absolutePath();
    return path;
}

void RegisterWindow::tell(const QString &text)
{
    ui->label_status->setText(text);
}

bool RegisterWindow::typing() const
{
    // The view's editors are the only widgets on its viewport; one it has let go of is hidden
    // until it is deleted.
    const QList<QWidget *> editors =
        ui->tableView_luminaires->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(editors.cbegin(), editors.cend(),
                       [](const QWidget *editor) { return !editor->isHidden(); });
}

QByteArray RegisterWindow::currentSerialNumber() const
{
    const QModelIndex current = ui->tableView_luminaires->currentIndex();
    return current.isValid() ? m_luminaires->serialNumber(current.row()) : QByteArray();
}

void RegisterWindow::select(const QByteArray &serialNumber)
{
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
        m_stale = true;
        return;
    }
    m_stale = false;
    const QByteArray current = currentSerialNumber();
    if (m_waiting)
        useWaitingRegister();
    else
        m_luminaires->refresh();
    select(current);
}

void RegisterWindow::search(const QString &text)
{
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
        m_history->setSerialNumber({});
        ui->label_history->setText(Texts::RegisterView::chooseLuminaire());
        return;
    }
    ui->label_history->setText(Texts::RegisterView::history(SerialNumber::shown(serialNumber)));
    m_history->setSerialNumber(serialNumber);
    showMoreHistory();
    ui->textBrowser_history->verticalScrollBar()->setValue(0);
}

void RegisterWindow::showMoreHistory()
{
    const int until = m_historyShown + HistoryChunk;
    while (m_history->rowCount() < until && m_history->canFetchMore())
        m_history->fetchMore();
    const int last = std::min(until, m_history->rowCount());
    if (m_historyShown >= last)
        return;
    QScrollBar *bar = ui->textBrowser_history->verticalScrollBar();
    const QSignalBlocker quiet(bar);
    const int position = bar->value();
    for (; m_historyShown < last; ++m_historyShown) {
        const OperationRecord operation = m_history->operation(m_historyShown);
        const QString time = historyTime(operation.started);
        for (const OperationRecord::Entry &entry : operation.entries)
            ui->textBrowser_history->append(LogHtml::line(entry.kind, entry.text, time));
    }
    bar->setValue(position);
}

QList<QByteArray> RegisterWindow::chosenSerialNumbers(Scope scope)
{
    QList<QByteArray> serialNumbers;
    if (scope == Scope::Selected) {
        QModelIndexList rows = ui->tableView_luminaires->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        for (const QModelIndex &row : rows)
            serialNumbers.append(m_luminaires->serialNumber(row.row()));
    } else {
        m_luminaires->forEachShown([&serialNumbers](const LuminaireRegister::Luminaire &l) {
            serialNumbers.append(l.serialNumber);
        });
    }
    return serialNumbers;
}

QList<LuminaireRegister::Luminaire> RegisterWindow::chosenLuminaires(Scope scope)
{
    QList<LuminaireRegister::Luminaire> luminaires;
    if (scope == Scope::Selected) {
        const QList<QByteArray> serialNumbers = chosenSerialNumbers(scope);
        for (const QByteArray &serialNumber : serialNumbers) {
            if (const auto l = reading()->luminaire(serialNumber))
                luminaires.append(*l);
        }
    } else {
        m_luminaires->forEachShown(
            [&luminaires](const LuminaireRegister::Luminaire &l) { luminaires.append(l); });
    }
    return luminaires;
}

namespace {

// Writes the whole file through write, or leaves whatever was there before.
template <typename Write> QString saveWhole(const QString &path, Write write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        file.cancelWriting();
        return file.errorString().isEmpty() ? Texts::RegisterView::registerNotRead()
                                            : file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

bool RegisterWindow::exportLuminaires(const QString &path)
{
    const QString search = m_luminaires->search();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = saveWhole(
        path, [&](QSaveFile &file) { return reading()->exportLuminairesCsv(&file, search); });
    QApplication::restoreOverrideCursor();
    tell(error.isEmpty() ? Texts::RegisterView::luminairesSaved(reading()->source(), path)
                         : Texts::RegisterView::notSavedTo(path, error));
    return error.isEmpty();
}

bool RegisterWindow::exportHistory(const QString &path, Scope scope)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QByteArray> serialNumbers = chosenSerialNumbers(scope);
    const QString error = saveWhole(
        path, [&](QSaveFile &file) { return reading()->exportHistoryCsv(&file, serialNumbers); });
    QApplication::restoreOverrideCursor();
    tell(error.isEmpty() ? Texts::RegisterView::historySaved(reading()->source(), path)
                         : Texts::RegisterView::notSavedTo(path, error));
    return error.isEmpty();
}

bool RegisterWindow::saveReport(const QString &path, Scope scope)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    HandoverReport report(chosenLuminaires(scope), reading()->source());
    const bool written = report.writePdf(path);
    QApplication::restoreOverrideCursor();
    tell(written ? Texts::RegisterView::reportSaved(reading()->source(), path)
                 : Texts::RegisterView::notSavedTo(path, report.errorString()));
    return written;
}
