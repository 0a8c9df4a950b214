#pragma once
// A guard timer for a test that runs a modal loop (a message box, a menu, a dialog's exec): when
// the loop is still open after the limit, the guard closes every modal window and popup, so the
// loop returns and the test fails on Fired() instead of waiting for ever.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace testing_support {

class ModalGuard {
public:
    explicit ModalGuard(int limitMs = 10000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            CloseModals();
            timer_.start(100); // a loop opened after this one is closed too
        });
        timer_.start(limitMs);
    }

    bool Fired() const { return fired_; }

private:
    static void CloseModals() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || !window->isModal())
                continue;
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
        }
    }

    QTimer timer_;
    bool fired_ = false;
};

} // namespace testing_support
