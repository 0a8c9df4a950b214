#define QTEST_QPA_MOUSE_HANDLING

#include "skin/WindowPlacement.h"
#include "skin/qt/CAlphaFaceDialog.h"
#include "skin/qt/CFaceRenderItem.h"
#include "skin/qt/CKeyColorDialog.h"
#include "skin/qt/CSkinButton.h"

#include "support/qt/ModalGuard.h"
#include "support/qt/Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testing_support::Grab;
using testing_support::Solid;

constexpr skin::ColorRef kGreenKey = skin::MakeColorRef(0, 255, 0);

// The companion paints a strip one unit away from the key colour, a strip in the key colour, and
// carries one button.
class TestCompanion : public CKeyColorDialog {
public:
    TestCompanion(QWidget* parent, int& releases) : CKeyColorDialog(kGreenKey, parent), m_releases(releases) {
        m_button = new CSkinButton(QString(), 0, QRect(150, 60, 20, 20), this, 201);
        m_button->SetFaceBitmaps(Solid(20, 20, Qt::blue), {}, {}, {}, {}, {}, 0, 0, 0);
    }
    void ReleaseContent() override {
        ++m_releases;
        delete m_button;
        m_button = nullptr;
    }
    bool paintStrip = true;

protected:
    void OnPaint(QPainter& painter) override {
        if (paintStrip)
            painter.fillRect(0, 0, 40, 10, QColor(0, 254, 0));
        painter.fillRect(0, 10, 40, 10, QColor(0, 255, 0));
    }

private:
    int& m_releases;
    CSkinButton* m_button;
};

class TestItem : public CFaceRenderItem {
public:
    void DrawOnto(QPainter& painter) override {
        ++draws;
        painter.fillRect(60, 20, 10, 10, Qt::yellow);
    }
    void Touch() { NotifyChanged(); }
    int draws = 0;
};

class TestFace : public CAlphaFaceDialog {
public:
    TestFace(QImage face, int& releases, bool withCompanion = true)
        : CAlphaFaceDialog(std::move(face), nullptr), m_releases(releases), m_withCompanion(withCompanion) {}
    int layeredInits = 0;

protected:
    CKeyColorDialog* CreateControlDialog() override {
        if (!m_withCompanion)
            return nullptr;
        auto* companion = new TestCompanion(this, m_releases);
        companion->SetOwnerDialog(this);
        return companion;
    }
    void OnInitLayeredContent() override { ++layeredInits; }

private:
    int& m_releases;
    bool m_withCompanion;
};

// 200 x 100: opaque red, with a fully transparent block at the right.
QImage FaceImage() {
    QImage face = Solid(200, 100, QColor(200, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 180; x < 200; ++x)
            face.setPixelColor(x, y, QColor(0, 0, 0, 0));
    return face;
}

bool Settled(QWidget& window) {
    return QTest::qWaitForWindowExposed(&window);
}

TEST(AlphaFaceDialog, TakesTheImageSizeCentredWithTheCompanionOnTop) {
    int releases = 0;
    TestFace face(FaceImage(), releases);
    face.resize(640, 480);
    face.show();
    ASSERT_TRUE(Settled(face));
    EXPECT_EQ(face.size(), QSize(200, 100));
    EXPECT_EQ(face.layeredInits, 1);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const skin::tagPoint centre =
        skin::CenterInWorkArea({work.left(), work.top(), work.right() + 1, work.bottom() + 1}, 200, 100);
    EXPECT_EQ(face.pos(), QPoint(centre.x, centre.y));

    // The companion lies in the face's own window: one window for the window manager.
    CKeyColorDialog* companion = face.GetControlDialog();
    ASSERT_NE(companion, nullptr);
    EXPECT_TRUE(companion->isVisible());
    EXPECT_FALSE(companion->isWindow());
    EXPECT_EQ(companion->window(), &face);
    EXPECT_EQ(companion->GetOwnerDialog(), &face);
    EXPECT_EQ(companion->geometry(), face.rect());

    face.move(30, 40);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return companion->mapToGlobal(QPoint(0, 0)) == QPoint(30, 40); }, 2000));
    face.resize(150, 90);
    EXPECT_TRUE(QTest::qWaitFor([&] { return companion->size() == QSize(150, 90); }, 2000));
}

TEST(AlphaFaceDialog, WithoutCentringKeepsItsPositionButTakesTheImageSize) {
    int releases = 0;
    TestFace face(FaceImage(), releases, false);
    face.SetCenterOnCreate(false);
    face.setGeometry(25, 35, 500, 400);
    face.show();
    ASSERT_TRUE(Settled(face));
    EXPECT_EQ(face.geometry(), QRect(25, 35, 200, 100));
    EXPECT_EQ(face.GetControlDialog(), nullptr);
}

TEST(AlphaFaceDialog, TransparentFacePixelsShowAndLetThePointerThrough) {
    int releases = 0;
    TestFace face(FaceImage(), releases, false);
    face.show();
    ASSERT_TRUE(Settled(face));
    QImage image = Grab(face);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(190, 10).alpha(), 0);
    EXPECT_EQ(face.mask(), QRegion(0, 0, 180, 100));
}

TEST(AlphaFaceDialog, RenderItemsComposeUnlessDeferred) {
    int releases = 0;
    TestFace face(FaceImage(), releases, false);
    TestItem item;
    face.AddRenderItem(&item);
    EXPECT_EQ(item.GetListener(), &face);
    face.show();
    ASSERT_TRUE(Settled(face));
    EXPECT_EQ(item.draws, 1);
    EXPECT_EQ(Grab(face).pixelColor(65, 25), QColor(Qt::yellow));

    face.BeginDeferredUpdate();
    item.SetVisible(false);
    item.Touch();
    EXPECT_EQ(Grab(face).pixelColor(65, 25), QColor(Qt::yellow)); // not composed yet
    face.EndDeferredUpdate();
    EXPECT_EQ(Grab(face).pixelColor(65, 25), QColor(200, 0, 0));

    item.SetVisible(true);
    EXPECT_EQ(item.draws, 2);
    face.RemoveRenderItem(&item);
    EXPECT_EQ(item.GetListener(), nullptr);
    face.Recompose();
    EXPECT_EQ(item.draws, 2);
    EXPECT_EQ(Grab(face).pixelColor(65, 25), QColor(200, 0, 0));
}

TEST(AlphaFaceDialog, DraggingTheFaceMovesItWithItsCompanion) {
    int releases = 0;
    TestFace face(FaceImage(), releases);
    face.show();
    ASSERT_TRUE(Settled(face));
    const QPoint start = face.pos();
    QTest::mousePress(&face, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&face, QPoint(40, 30));
    // The window moved under the pointer: the same screen point is now at (10, 10).
    QTest::mouseRelease(&face, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(face.pos(), start + QPoint(30, 20));
    EXPECT_EQ(face.GetControlDialog()->mapToGlobal(QPoint(0, 0)), face.pos());

    face.SetDragAnywhere(false);
    QTest::mousePress(&face, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&face, QPoint(60, 60));
    QTest::mouseRelease(&face, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(face.pos(), start + QPoint(30, 20));
}

TEST(KeyColorDialog, KeyColourIsInvisibleAndClickThroughButNotItsNeighbour) {
    int releases = 0;
    TestFace face(FaceImage(), releases);
    face.show();
    ASSERT_TRUE(Settled(face));
    CKeyColorDialog* companion = face.GetControlDialog();
    QImage image = Grab(*companion);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 254, 0));
    EXPECT_EQ(image.pixelColor(5, 15).alpha(), 0);
    EXPECT_EQ(image.pixelColor(100, 50).alpha(), 0);
    EXPECT_EQ(image.pixelColor(155, 65), QColor(Qt::blue));

    const QRegion shape = QRegion(0, 0, 40, 10) + QRegion(150, 60, 20, 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return companion->mask() == shape; }, 2000));

    // What the dialog paints decides the shape: a strip no longer painted stops taking the pointer.
    static_cast<TestCompanion*>(companion)->paintStrip = false;
    companion->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return companion->mask() == QRegion(150, 60, 20, 20); }, 2000));
    EXPECT_EQ(Grab(*companion).pixelColor(5, 5).alpha(), 0);
}

TEST(KeyColorDialog, EndingTheCompanionClosesTheOwnerAndTheRunReleasesIt) {
    int releases = 0;
    TestFace face(FaceImage(), releases);
    testing_support::ModalGuard guard;
    // Without a companion the run is ended here, and the counts below fail.
    const auto endCompanion = [&face](bool accept) {
        QDialog* companion = face.GetControlDialog();
        if (!companion)
            face.done(-1);
        else if (accept)
            companion->accept();
        else
            companion->reject();
    };
    QTimer::singleShot(0, &face, [&] { endCompanion(true); });
    EXPECT_EQ(face.exec(), QDialog::Rejected);
    EXPECT_FALSE(face.isVisible());
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(face.GetControlDialog(), nullptr);

    // A second run builds a new companion; Cancel ends it the same way.
    QTimer::singleShot(0, &face, [&] { endCompanion(false); });
    EXPECT_EQ(face.exec(), QDialog::Rejected);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(face.layeredInits, 2);
    EXPECT_FALSE(guard.Fired());
}

TEST(KeyColorDialog, DestroyingAShownFaceReleasesItsCompanion) {
    int releases = 0;
    auto face = std::make_unique<TestFace>(FaceImage(), releases);
    face->show();
    ASSERT_TRUE(Settled(*face));
    face->close();
    EXPECT_FALSE(face->GetControlDialog()->isVisible());
    EXPECT_EQ(releases, 0); // the window still exists
    face.reset();
    EXPECT_EQ(releases, 1);
}

} // namespace
