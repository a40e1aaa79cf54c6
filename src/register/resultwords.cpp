#include "resultwords.h"
#include "texts.h"

namespace {

// The exchange result codes that name a reason at the end of a failed step's line; the
// luminaire's own refusal names its status after its prefix.
constexpr int WriteFailed = 2;
constexpr int NoResponse = 3;
constexpr int InvalidResponse = 4;
constexpr int ChecksumError = 5;
constexpr int DeviceError = 6;

} // namespace

ResultWords::ResultWords(const OperationRecord &operation)
{
    if (operation.addressReset == false) {
        m_kind = Fault;
        m_text = Texts::Handover::addressNotReset();
        return;
    }
    // A check says what it found in the customer's figures; one not completed says why from the
    // line, as any other operation does.
    if (operation.check) {
        const Verdict verdict = operation.check->verdict();
        const QString reasons = operation.check->reasons(true).join(QStringLiteral("; "));
        switch (verdict) {
        case Verdict::Fit:
            m_text = Texts::Handover::fine();
            return;
        case Verdict::FitWithRemarks:
            m_kind = Remark;
            m_text = Texts::Handover::remark(reasons);
            return;
        case Verdict::NotFit:
            m_kind = Fault;
            m_text = Texts::Handover::checkFound(reasons);
            return;
        case Verdict::NotChecked:
            break;
        }
    }
    const OperationRecord::Entry *remark = nullptr;
    for (const OperationRecord::Entry &entry : operation.entries) {
        if (entry.kind == LogKind::Warning && !remark)
            remark = &entry;
        if (entry.kind != LogKind::Error)
            continue;
        m_kind = Fault;
        const QString &line = entry.text;
        const QString refusal = Texts::Line::exchangeResult(DeviceError);
        if (line.endsWith(Texts::Line::exchangeResult(WriteFailed))) {
            m_kind = Unfinished;
            m_text = Texts::Handover::adapterLost();
        } else if (line.endsWith(Texts::Line::exchangeResult(NoResponse))) {
            m_text = Texts::Handover::noAnswer();
        } else if (line.endsWith(Texts::Line::exchangeResult(ChecksumError))) {
            m_text = Texts::Handover::noise();
        } else if (line.endsWith(Texts::Line::exchangeResult(InvalidResponse))) {
            m_text = Texts::Handover::garbled();
        } else if (const qsizetype at = line.indexOf(refusal); at >= 0) {
            m_text = Texts::Handover::refused(line.mid(at + refusal.size()));
        } else if (operation.check) {
            m_kind = Unfinished;
            m_text = Texts::Handover::notChecked();
        } else {
            // A line of an older version, or one without a reason: said as the log said it.
            m_text = line;
        }
        return;
    }
    if (operation.check) {
        m_kind = Unfinished;
        m_text = Texts::Handover::notChecked();
        return;
    }
    if (!remark) {
        m_text = Texts::Handover::fine();
        return;
    }
    m_kind = Remark;
    m_text = remark->text == Texts::Operation::versionNotSupported()
                 ? Texts::Handover::remark(Texts::Handover::versionNotReported())
                 : Texts::Handover::remark(remark->text);
}
