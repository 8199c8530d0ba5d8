#pragma once

#include <QPointer>
#include <QWidget>

// A border in the highlight colour drawn over the pane that has the keyboard focus, inside its
// edges; it takes no clicks and no focus. One frame moves from pane to pane.
class FocusFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 2;

    explicit FocusFrame(QWidget *parent = nullptr);

    // Frames pane, or nothing when pane is null.
    void frame(QWidget *pane);
    QWidget *framed() const { return m_pane; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_pane;
};
