#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the focus in one widget against the mouse. While on, a press in the widget's window on
// a control that would take the focus (with its release) never arrives: neither the focus nor
// the control changes, and refused() reports it. Presses on the kept widget and its children,
// on controls that take no focus when clicked (toolbar buttons) and in other windows pass.
//
// It watches only the window of the kept widget and that window's controls, and only while on.
class ClickRefuser : public QObject {
    Q_OBJECT

public:
    explicit ClickRefuser(QWidget *kept);

    void setOn(bool on);
    bool isOn() const { return m_on; }

Q_SIGNALS:
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether event, delivered to watched, is a press to refuse.
    bool refuses(QObject *watched, QEvent *event) const;
    void watch(QObject *object);

    QWidget *m_kept;
    bool m_on = false;
    QList<QPointer<QObject>> m_watched;
    QPointer<QObject> m_refusedPress; // its release is refused too
};
