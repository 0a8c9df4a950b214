#include "launcher/qt/CFlashDialog.h"

#include "game/LoadPackageMovie.h"
#include "launcher/FlashLauncherCall.h"
#include "launcher/ILauncherHost.h"
#include "launcher/LauncherLinks.h"
#include "platform/qt/ScreenArea.h"
#include "platform/qt/ShellOpen.h"
#include "platform/qt/ShockwaveFlash.h"
#include "skin/qt/SkinImages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr skin::ColorRef kMovieKeyColor = 0xFFFFFF;
// How often the window's shape follows what the movie draws.
constexpr int kShapeIntervalMs = 250;

} // namespace

CFlashDialog::CFlashDialog(launcher::ILauncherHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_host(host),
      m_flash(new platform::CShockwaveFlash()) {
    m_shapeTimer.setInterval(kShapeIntervalMs);
    connect(&m_shapeTimer, &QTimer::timeout, this, &CFlashDialog::UpdateColorKeyShape);
}

CFlashDialog::~CFlashDialog() {
    qApp->removeEventFilter(this);
    m_flash->SetEvents(nullptr);
    delete m_flash;
}

void CFlashDialog::setVisible(bool visible) {
    if (visible && !m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CFlashDialog::OnInitDialog() {
    // The window covers the whole primary screen, whatever the settings say of the login size.
    const QRect screen = platform::PrimaryScreenGeometry();
    setGeometry(screen);
    if (!m_flash)
        return true;
    const QString title = QString::fromStdString(m_host.Settings().title);
    setWindowTitle(title);
    m_flash->Create(title.toStdString(), true, QRect(QPoint(0, 0), screen.size()), this, kFlashControlId);
    m_flash->SetEvents(this);
    game::LoadPackageMovie(m_flash, "config/launcher.swf",
                           [this](const std::string& name, std::vector<uint8_t>& bytes) {
                               return m_host.ReadPackageItem(name, bytes);
                           });
    m_flash->setGeometry(rect());
    // White in the movie is neither seen nor clicked: the window's shape follows the drawing.
    setAttribute(Qt::WA_TranslucentBackground);
    m_shapeTimer.start();
    // The movie sees no right button and no pointer movement while the left button is down.
    qApp->installEventFilter(this);
    return true;
}

void CFlashDialog::UpdateColorKeyShape() {
    if (!isVisible())
        return;
    const QImage drawn = m_flash->grab().toImage();
    skin::ApplyWindowShape(*this, skin::MaskRegion(drawn, kMovieKeyColor));
}

void CFlashDialog::OnFSCommand(const std::string& command, const std::string&) {
    if (launcher::IsFlashQuitCommand(command))
        reject();
}

void CFlashDialog::OnFlashCall(const std::string& request) {
    const std::vector<package::LinkEntry>& links = m_host.Settings().links;
    const launcher::tagFlashLauncherCall call =
        launcher::DecodeFlashLauncherCall(request, static_cast<int>(links.size()));
    switch (call.action) {
    case launcher::FlashLauncherAction::OpenLink:
        platform::ShellOpen(links[call.link - 1].url);
        break;
    case launcher::FlashLauncherAction::Quit:
        OnCommand(launcher::kCloseCommand);
        break;
    case launcher::FlashLauncherAction::Minimise:
        OnCommand(launcher::kMinimiseCommand);
        break;
    case launcher::FlashLauncherAction::End:
        m_flash->Stop();
        accept();
        m_host.ShowLauncherWindow();
        break;
    case launcher::FlashLauncherAction::None:
        break;
    }
}

void CFlashDialog::OnCommand(int commandId) {
    if (commandId == launcher::kMinimiseCommand)
        showMinimized();
    else if (commandId == launcher::kCloseCommand)
        accept();
}

// Sees every event of the application: only mouse events, which reach fully built widgets, are
// looked at further.
bool CFlashDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
                       type == QEvent::ContextMenu;
    if (!mouse || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
        return QDialog::eventFilter(watched, event);
    if (type == QEvent::ContextMenu)
        return true;
    if (type == QEvent::MouseMove)
        return m_leftButtonDown;
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (type == QEvent::MouseButtonRelease) {
        if (button == Qt::LeftButton)
            m_leftButtonDown = false;
        return false;
    }
    if (button == Qt::RightButton)
        return true;
    if (button == Qt::LeftButton)
        m_leftButtonDown = true;
    return false;
}

void CFlashDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither accept nor cancel the window.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
