/*
 * Turns the per-item callback of a validation walk into a progress dialog that is created late and
 * updated at a limited rate. itemDone reads the elapsed clock to decide whether to create the
 * dialog, update it or return at once. Both cancel signals of the dialog set one flag, which
 * itemDone then reports as false.
 */
#include "validateallprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <limits>

namespace {

// Caps a count to the int range that QProgressDialog takes. For example, 3,000,000,000 becomes
// 2,147,483,647, so the value never wraps to a negative number.
int clampedInt(qsizetype value) {
    return int(qMin<qsizetype>(value, std::numeric_limits<int>::max()));
}

} // namespace

ValidateAllProgress::ValidateAllProgress(QWidget *window, int showAfterMs, int updateMs)
    : m_window(window)
    , m_showAfterMs(showAfterMs)
    , m_updateMs(updateMs) {
    m_clock.start();
}

ValidateAllProgress::~ValidateAllProgress() {
    delete m_dialog;
}

EditingWorkflow::ProgressHook ValidateAllProgress::hook() {
    return [this](qsizetype done, qsizetype count) { return itemDone(done, count); };
}

bool ValidateAllProgress::itemDone(qsizetype done, qsizetype count) {
    if (m_canceled)
        return false;
    const qint64 now = m_clock.elapsed();
    if (!m_dialog) {
        // A walk that is already finished never opens the dialog, even when it ran past
        // showAfterMs.
        if (now < m_showAfterMs || done >= count)
            return true;
        show(count);
    } else if (now - m_lastUpdate < m_updateMs) {
        return true;
    }
    m_lastUpdate = now;
    m_dialog->setValue(clampedInt(done));
    m_dialog->setLabelText(tr("Validating items: %1 of %2").arg(done).arg(count));
    // Escape and Cancel arrive here; the modal dialog keeps every other input away.
    QCoreApplication::processEvents();
    return !m_canceled;
}

void ValidateAllProgress::show(qsizetype count) {
    m_dialog = new QProgressDialog(m_window);
    m_dialog->setObjectName(QStringLiteral("validateAllProgress"));
    m_dialog->setWindowTitle(tr("Valitate all"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog neither closes nor resets at its maximum, so the last count stays shown until
    // this object deletes the dialog.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown here and now, never by the dialog's own estimate.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setRange(0, clampedInt(count));
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_canceled = true; });
    connect(m_dialog, &QDialog::rejected, this, [this] { m_canceled = true; });
    m_dialog->show();
}
