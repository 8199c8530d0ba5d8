#pragma once

#include "editingworkflow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

// The progress of Valitate all: once the walk has run for showAfterMs, a modal dialog over window
// shows how many items are done of how many, and Escape or its Cancel button stop the walk after
// the item being done. Events are handled between items only while the dialog shows, and then at
// most every updateMs, so that a short walk costs nothing and a long one little.
class ValidateAllProgress : public QObject {
    Q_OBJECT

public:
    explicit ValidateAllProgress(QWidget *window, int showAfterMs = 500, int updateMs = 50);
    ~ValidateAllProgress() override;

    // The hook to give EditingWorkflow::validateAll(); valid while this object lives.
    EditingWorkflow::ProgressHook hook();
    // One item done: false once the user has cancelled.
    bool itemDone(qsizetype done, qsizetype count);

    // The dialog, once shown; null before.
    QProgressDialog *dialog() const { return m_dialog; }
    bool wasCanceled() const { return m_canceled; }

private:
    void show(qsizetype count);

    QPointer<QWidget> m_window;
    int m_showAfterMs;
    int m_updateMs;
    QElapsedTimer m_clock;
    qint64 m_lastUpdate = 0;
    QPointer<QProgressDialog> m_dialog;
    bool m_canceled = false;
};
