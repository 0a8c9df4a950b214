#include "launcher/qt/CLauncherStandardDlg.h"

#include "game/GameMenu.h"
#include "game/GameWindowIds.h"
#include "launcher/CloseQuestion.h"
#include "launcher/GameStartAddress.h"
#include "launcher/ILauncherHost.h"
#include "launcher/LauncherKeys.h"
#include "launcher/LauncherLinks.h"
#include "launcher/qt/CWebBrowserEx.h"
#include "platform/RotatingLogFile.h"
#include "platform/qt/ShellOpen.h"
#include "service/support/Log.h"
#include "skin/qt/CAlphaFaceDialog.h"
#include "skin/qt/CSkinButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

QImage DecodePackageImage(const launcher::ILauncherHost& host, const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!host.LoadPackageBytes(name, bytes))
        return {};
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
}

// The Windows key code of a key, as far as the key rules tell keys apart.
int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return launcher::kKeyEnter;
    case Qt::Key_Escape:
        return launcher::kKeyEscape;
    default:
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return launcher::kKeyF1 + (qtKey - Qt::Key_F1);
        return qtKey;
    }
}

bool IsDialogKey(int qtKey) {
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Escape;
}

} // namespace

CLauncherStandardDlg::CLauncherStandardDlg(launcher::ILauncherHost& host, QWidget* parent)
    : CKeyColorDialog(kKeyColor, parent), m_host(host) {}

CLauncherStandardDlg::~CLauncherStandardDlg() {
    ReleaseContent();
}

bool CLauncherStandardDlg::OnInitDialog() {
    CKeyColorDialog::OnInitDialog();
    m_loginFont = QApplication::font();
    m_loginFont.setPixelSize(48);
    m_loginFont.setWeight(QFont::Bold);
    m_documentCount = 0;
    CAlphaFaceDialog* owner = GetOwnerDialog();
    if (!owner)
        return false;

    const QString title = QString::fromStdString(launcher::LauncherTitle(m_host.Settings()));
    setWindowTitle(title);
    owner->setWindowTitle(title);
    // Key presses anywhere in the pair pass the key rules first, the page's included.
    qApp->installEventFilter(this);
    m_filteringKeys = true;
    return BuildLinks();
}

// A failure stops the building; what was built so far stays.
bool CLauncherStandardDlg::BuildLinks() {
    const package::LauncherSettings& settings = m_host.Settings();
    for (const launcher::tagLinkControl& control : launcher::BuildLinkControls(settings.links)) {
        if (control.kind == launcher::LinkControlKind::Button) {
            QImage normal = DecodePackageImage(m_host, launcher::ButtonImageName(control.number, false));
            if (normal.isNull())
                return false;
            auto* button = new CSkinButton(QString(), 0, QRect(QPoint(control.x, control.y), normal.size()),
                                           this, control.commandId);
            QImage down = DecodePackageImage(m_host, launcher::ButtonImageName(control.number, true));
            if (down.isNull()) {
                delete button;
                return false;
            }
            button->SetFaceBitmaps(normal, down, {}, {}, {}, {}, 0, 0, 0);
            button->SetLinkUrl(control.link->url);
            button->SetLinkType(static_cast<std::uint8_t>(control.link->type));
            connect(button, &CSkinButton::clicked, this, &CLauncherStandardDlg::OnCommand);
            button->show();
            m_linkButtons.push_back(button);
        } else {
            auto* area = new CWebBrowserEx();
            m_htmlAreas.push_back(area);
            const QRect rect(control.x, control.y, control.width, control.height);
            if (!area->Create(QString(), false, rect, this, control.commandId))
                return false;
            // Only the first area's events count.
            if (control.commandId == launcher::kFirstHtmlAreaId) {
                connect(area, &CWebBrowser::DocumentComplete, this,
                        &CLauncherStandardDlg::OnDocumentComplete);
                connect(area, &CWebBrowser::BeforeNavigate2, this, &CLauncherStandardDlg::OnBeforeNavigate2);
            }
            area->Navigate("about:blank");
            area->InstallUIController(false);
            area->SetSilent(true);
            area->Navigate(launcher::StartPageFor(settings, *control.link));
        }
    }
    return true;
}

void CLauncherStandardDlg::ReleaseContent() {
    if (m_filteringKeys) {
        qApp->removeEventFilter(this);
        m_filteringKeys = false;
    }
    for (CSkinButton* button : m_linkButtons)
        delete button;
    m_linkButtons.clear();
    for (CWebBrowserEx* area : m_htmlAreas)
        delete area;
    m_htmlAreas.clear();
    DeleteTrayIcon();
}

void CLauncherStandardDlg::setVisible(bool visible) {
    // Started in the tray: the pair stays off the screen and the tray icon stands for it.
    if (visible && m_host.IsAutorun()) {
        setAttribute(Qt::WA_DontShowOnScreen, true);
        CKeyColorDialog::setVisible(true);
        AddTrayIcon();
        return;
    }
    CKeyColorDialog::setVisible(visible);
}

void CLauncherStandardDlg::OnPaint(QPainter& painter) {
    if (m_pageShown)
        return;
    painter.setFont(m_loginFont);
    painter.setPen(QColor(0x77, 0x77, 0x77));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::black);
    const QString text = QString::fromStdString(m_host.Settings().logintexts);
    const QPoint at(m_host.Settings().loginTextX, m_host.Settings().loginTextY);
    painter.drawText(QRect(at, QSize(width(), height())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

void CLauncherStandardDlg::OnDocumentComplete(const QString& address) {
    norlib::Log(norlib::LogLevelInfo, "launcher page loaded: %s", address.toUtf8().constData());
    if (++m_documentCount != 1)
        return;
    m_pageShown = true;
    for (CWebBrowserEx* area : m_htmlAreas)
        area->show();
}

void CLauncherStandardDlg::OnBeforeNavigate2(const QString& address, bool* cancel) {
    std::optional<std::string> startAddress =
        launcher::GameStartAddress(address.toStdString(), m_host.Settings().gameheader);
    if (!startAddress)
        return;
    // The game-start address is a message to the launcher, not a page to load. The game runs
    // once the engine is out of its navigation callback.
    *cancel = true;
    QMetaObject::invokeMethod(
        this, [this, start = *startAddress] { StartGame(start); }, Qt::QueuedConnection);
}

void CLauncherStandardDlg::StartGame(const std::string& startAddress) {
    m_host.SetStartAddress(startAddress);
    accept();
    for (CWebBrowserEx* area : m_htmlAreas)
        area->close();
    // The loading window and the game window run from here; the launcher's loop ends afterwards.
    m_host.RunGameFlow();
}

void CLauncherStandardDlg::Reload() {
    const std::vector<std::string> pages = launcher::HtmlAreaPages(m_host.Settings());
    for (size_t i = 0; i < m_htmlAreas.size() && i < pages.size(); ++i)
        m_htmlAreas[i]->Navigate(pages[i]);
}

void CLauncherStandardDlg::OnCommand(int commandId) {
    switch (commandId) {
    case launcher::kMinimiseCommand:
        window()->showMinimized(); // the face's window, which this dialog lies in
        break;
    case launcher::kCloseCommand:
        if (launcher::PlayerConfirmsClose(m_host.Settings(), m_host.ProgramPath()))
            accept();
        break;
    case game::kCommandTrayExit:
        reject();
        break;
    default:
        break;
    }
}

bool CLauncherStandardDlg::IsOwnKeyTarget(QObject* watched) const {
    if (!watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    return window == this || (window && window == GetOwnerDialog());
}

bool CLauncherStandardDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsOwnKeyTarget(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        switch (launcher::LauncherKeyAction(VirtualKey(key->key()), modifiers & Qt::ControlModifier,
                                            modifiers & Qt::ShiftModifier)) {
        case launcher::KeyAction::Reload:
            Reload();
            return true;
        case launcher::KeyAction::Swallow:
            return true;
        case launcher::KeyAction::ToFocusControl:
        case launcher::KeyAction::Default:
            break;
        }
    }
    return CKeyColorDialog::eventFilter(watched, event);
}

void CLauncherStandardDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape belong to the focused control: no default button, no cancel.
    if (IsDialogKey(event->key()))
        return;
    CKeyColorDialog::keyPressEvent(event);
}

void CLauncherStandardDlg::AddTrayIcon() {
    if (m_trayIcon)
        return;
    const package::LauncherSettings& settings = m_host.Settings();
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull() && GetOwnerDialog())
        icon = QIcon(QPixmap::fromImage(GetOwnerDialog()->GetFaceImage()));
    m_trayIcon = new QSystemTrayIcon(icon, this);
    m_trayIcon->setToolTip(QString::fromStdString(settings.notityTitle).left(game::kTrayTipCharacters));
    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(QString::fromUtf8(game::kLogFolderMenuText),
                          [] { platform::ShellOpen(platform::LauncherLogFilePlace().folder); });
    m_trayMenu->addAction(QString::fromStdString(settings.notifyCloseTitle),
                          [this] { OnCommand(game::kCommandTrayExit); });
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            OnTrayActivated();
    });
    m_trayIcon->show();
}

// The icon may be the one whose signal is running: it goes once that has returned.
void CLauncherStandardDlg::DeleteTrayIcon() {
    if (m_trayIcon) {
        m_trayIcon->hide();
        m_trayIcon->deleteLater();
        m_trayIcon = nullptr;
    }
    if (m_trayMenu) {
        m_trayMenu->deleteLater();
        m_trayMenu = nullptr;
    }
}

void CLauncherStandardDlg::OnTrayActivated() {
    m_host.SetAutorun(false);
    // Windows kept off the screen are shown by showing them again.
    QWidget* windows[] = {GetOwnerDialog(), this};
    for (QWidget* window : windows) {
        if (!window)
            continue;
        window->setAttribute(Qt::WA_DontShowOnScreen, false);
        window->hide();
        window->show();
    }
    DeleteTrayIcon();
}
