/*
 * Drives ShowMessage through the Qt message box implementation. Each case installs a QtMessageBox
 * and lets a timer find the modal box once it is visible. The timer records the box's text,
 * caption, buttons and default, then clicks the button under test, so the modal call returns the
 * mapped result. A second test checks that Qt's translations for a Chinese locale change the
 * standard button labels, and that removing the translators brings back English.
 */
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtTranslations.h"

#include "support/qt/ModalGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using platform::MessageButtons;
using platform::MessageResult;

// What the box showed, read while it runs.
struct Seen {
    QString text, caption;
    QMessageBox::StandardButtons buttons;
    // NoButton stays when the box has no default button.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows the request through ShowMessage and, once the box is up, presses `press` in it. The guard
// closes a box that nobody answered: the test then fails instead of waiting for ever.
MessageResult ShowAndPress(const platform::MessageRequest& request, QMessageBox::StandardButton press,
                           Seen& seen) {
    platform::QtMessageBox implementation;
    // ShowMessage goes through whichever box is registered, so this is reset to null before
    // `implementation` is destroyed at the end of the scope.
    platform::SetMessageBox(&implementation);
    testing_support::ModalGuard guard;
    // ShowMessage blocks in the box's own event loop, so the press has to come from a timer that
    // fires inside that loop every 10 ms.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before clicking, so each box is read and pressed once.
        poll.stop();
        seen = {box->text(), box->windowTitle(), box->standardButtons(),
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
        box->button(press)->click();
    });
    poll.start(10);
    MessageResult result =
        platform::ShowMessage(request.text, request.caption, request.buttons, request.defaultIsSecond);
    platform::SetMessageBox(nullptr);
    EXPECT_FALSE(guard.Fired()) << "the message box was not answered";
    return result;
}

TEST(QtMessageBoxTest, TextsButtonsDefaultsAndAnswers) {
    struct Case {
        MessageButtons buttons;
        bool defaultIsSecond;
        QMessageBox::StandardButtons shown;
        QMessageBox::StandardButton defaultButton, press;
        MessageResult result;
    };
    // In the YesNo rows the pressed button differs from the default, which shows that the result
    // follows the click and not the default. defaultIsSecond moves the default to the second
    // button.
    const Case cases[] = {
        {MessageButtons::Ok, false, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, MessageResult::Ok},
        {MessageButtons::OkCancel, false, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
         QMessageBox::Ok, MessageResult::Ok},
        {MessageButtons::OkCancel, true, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
         QMessageBox::Cancel, MessageResult::Cancel},
        {MessageButtons::YesNo, false, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No,
         MessageResult::No},
        {MessageButtons::YesNo, true, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes,
         MessageResult::Yes},
    };
    for (const Case& c : cases) {
        Seen seen;
        MessageResult result =
            ShowAndPress({"读取图片失败", "启动失败", c.buttons, c.defaultIsSecond}, c.press, seen);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(seen.text, QString("读取图片失败"));
        EXPECT_EQ(seen.caption, QString("启动失败"));
        EXPECT_EQ(seen.buttons, c.shown);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
    }
}

} // namespace

// Under a Chinese locale the standard buttons speak Chinese; the translation goes again after.
TEST(QtMessageBoxTest, StandardButtonsFollowTheUsersLanguage) {
    ASSERT_TRUE(platform::InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China)))
        << "Qt's translations are installed (qt6-translations-l10n)";
    QMessageBox box(QMessageBox::NoIcon, "启动失败", "读取图片失败", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString("取消"));
    // Translators installed as children of the application are found, removed and deleted, so
    // later boxes in this process use Qt's English texts again.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QMessageBox english(QMessageBox::NoIcon, "c", "t", QMessageBox::Ok);
    EXPECT_EQ(english.button(QMessageBox::Ok)->text(), QString("OK"));
}
