/*
 * Qt face of the loading window: it builds the window from package pictures, feeds its two timers,
 * the close button, HTTP completions and its ending to the UpdateDlg logic it owns, and draws what
 * that logic reports. Completions signalled from any thread collapse into one queued call on the
 * window's thread. The bar adds the running downloads' share to the position the steps have
 * reached, and the left button drags the window from anywhere.
 */
#include "loading/qt/UpdateDlgView.h"

#include "loading/LoadingLayout.h"
#include "loading/LoadingSteps.h"
#include "package/LauncherConfig.h"
#include "package/qt/PackagePictures.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/qt/ShellOpen.h"
#include "skin/qt/CSkinButton.h"
#include "skin/qt/CSkinProgressBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace loading {

namespace {

const skin::ColorRef kKeyColor = skin::MakeColorRef(255, 255, 255);
const QColor kStatusColor(255, 128, 32);
const QPoint kStatusOrigin(58, 52);
const skin::ColorRef kPercentColor = 0xFAFFFF;
const skin::ColorRef kBarBackground = 0x040B0B;

} // namespace

// The timers are only connected here; OnInitDialog starts them, so no tick reaches the logic
// before its Start.
UpdateDlgView::UpdateDlgView(ILoadingHost& host, const package::LauncherConfig& config, QWidget* parent)
    : CKeyColorDialog(kKeyColor, parent), m_host(host), m_config(config), m_logic(host, *this) {
    connect(&m_timer, &QTimer::timeout, this, [this] { m_logic.OnTimer(); });
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { m_logic.OnProgressTimer(); });
}

UpdateDlgView::~UpdateDlgView() {
    // The logic hears of the end here as well as from done.
    m_logic.OnDestroy();
}

bool UpdateDlgView::OnInitDialog() {
    CKeyColorDialog::OnInitDialog();
    m_statusFont = QApplication::font();
    m_statusFont.setWeight(QFont::Bold);
    if (!CreateContent()) {
        // Without its pictures the window would be all key colour: unseen and impossible to
        // close. It ends at once instead, like the system close (no new launcher, no game).
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
    // The wake is set only after Start, so no completion is dispatched before the logic accepts
    // them.
    m_progressTimer.start(UpdateDlg::kProgressPeriodMs);
    m_logic.Start();
    m_started = true;
    m_timer.start(kTimerPeriodMs);
    // Completions run as they arrive; those that came before the window (the version check) at once.
    m_host.SetCompletionWake(&UpdateDlgView::WakeOnCompletion, this);
    DispatchSoon();
    return true;
}

void UpdateDlgView::WakeOnCompletion(void* view) {
    static_cast<UpdateDlgView*>(view)->DispatchSoon();
}

// Any thread. One queued call at a time: it dispatches every completion that waits by then.
void UpdateDlgView::DispatchSoon() {
    // exchange returns the earlier value: when a call is already queued, this wake is covered by
    // it.
    if (m_dispatchQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before dispatching, so a completion that arrives while OnDownloadsCompleted
            // runs queues a fresh call instead of being missed.
            m_dispatchQueued = false;
            m_logic.OnDownloadsCompleted();
        },
        Qt::QueuedConnection);
}

bool UpdateDlgView::CreateContent() {
    if (!package::LoadPackageImage(m_config, "config/update.png", m_background))
        return false;
    setFixedSize(m_background.size());
    // Centred on the primary screen, a 600-wide window on a 1920-wide screen lands at left + 660;
    // a window larger than the screen keeps its edge at the screen's.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + std::max(0, (area.width() - width()) / 2),
             area.top() + std::max(0, (area.height() - height()) / 2));
    }
    QImage styleSheet;
    if (!package::LoadPackageImage(m_config, "config/style.png", styleSheet))
        return false;
    tagLoadingLayout layout;
    // Short-circuit: the bar is made only once the layout has been read, the button only once the
    // bar exists; any false makes OnInitDialog reject the window.
    return LoadingLayout(m_config.Settings().gamePics, layout) && CreateProgressBar(styleSheet, layout) &&
           CreateCloseButton(layout);
}

bool UpdateDlgView::CreateProgressBar(const QImage& styleSheet, const tagLoadingLayout& layout) {
    m_progressBar = new CSkinProgressBar(this);
    m_progressBar->setGeometry(layout.bar.left, layout.bar.top, layout.bar.Width(), layout.bar.Height());
    m_progressBar->SetPercentColor(kPercentColor);
    m_progressBar->ShowPercentText(true);
    m_progressBar->SetBkColor(kBarBackground);
    const skin::tagRect& fill = layout.barFill;
    m_progressBar->SetFillBitmap(
        package::CropBitmap(styleSheet, fill.left, fill.top, fill.Width(), fill.Height()), true);
    // The widget and m_stepsBar share range and step, since ShowBar writes the steps' position
    // plus the download share straight into the widget.
    m_progressBar->SetBarRange(0, kBarRange);
    m_progressBar->SetBarStep(kBarStep);
    m_progressBar->SetBarPos(0);
    m_stepsBar.SetRange(0, kBarRange);
    m_stepsBar.SetStep(kBarStep);
    m_progressBar->show();
    return true;
}

bool UpdateDlgView::CreateCloseButton(const tagLoadingLayout& layout) {
    QImage normal, down;
    if (!package::LoadPackageImage(m_config, layout.closeNormalFace, normal))
        return false;
    m_closeButton = new CSkinButton(QString(), 0,
                                    QRect(QPoint(layout.closeButton.x, layout.closeButton.y), normal.size()),
                                    this, kCloseButtonId);
    if (!package::LoadPackageImage(m_config, layout.closeDownFace, down))
        return false;
    m_closeButton->SetFaceBitmaps(normal, down, {}, {}, {}, {}, 0, 0, 0);
    connect(m_closeButton, &CSkinButton::clicked, this, [this] { m_logic.OnCloseButton(); });
    m_closeButton->show();
    return true;
}

void UpdateDlgView::OnPaint(QPainter& painter) {
    painter.drawImage(0, 0, m_background);
    painter.setFont(m_statusFont);
    painter.setPen(kStatusColor);
    // The downloads' line follows the status (and its cause) in the room above the bar.
    const QString text = m_downloadDetail.isEmpty() ? m_statusText : m_statusText + '\n' + m_downloadDetail;
    // The text box starts at the status origin and is the window's size; TextDontClip lets a long
    // line run on instead of being cut.
    painter.drawText(QRect(kStatusOrigin, QSize(width(), height())),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void UpdateDlgView::SetStatusText(const std::string& text) {
    m_statusText = QString::fromStdString(text);
}

void UpdateDlgView::SetBarPos(int position) {
    m_stepsBar.SetPos(position);
    ShowBar();
}

void UpdateDlgView::StepBar() {
    m_stepsBar.StepBar();
    ShowBar();
}

void UpdateDlgView::ShowDownloadProgress(int barShare, const std::string& detail) {
    const QString text = QString::fromStdString(detail);
    // Repeated calls with the same values cause no bar update and no repaint.
    if (barShare == m_downloadShare && text == m_downloadDetail)
        return;
    m_downloadShare = barShare;
    m_downloadDetail = text;
    ShowBar();
    update();
}

void UpdateDlgView::ShowBar() {
    // Steps at 40 and a download share of 15 show 55. The bar is null until CreateProgressBar has
    // run, while the steps model keeps counting either way.
    if (m_progressBar)
        m_progressBar->SetBarPos(m_stepsBar.Pos() + m_downloadShare);
}

// CWnd::MessageBox without a caption is titled "Error".
void UpdateDlgView::ShowMessage(const std::string& text) {
    platform::ShowMessage(text, "Error");
}

LocalFailureChoice UpdateDlgView::AskAboutLocalFailure(const std::string& text, const std::string& folder) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(m_config.Settings().title),
                    QString::fromStdString(text), QMessageBox::NoButton, this);
    QPushButton* open = box.addButton(QStringLiteral("打开文件夹"), QMessageBox::ActionRole);
    QPushButton* retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("退出"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    // Opening the folder leaves the question open: the player makes room, then chooses.
    for (;;) {
        // A quit already requested answers Quit without showing the box, on the first pass and
        // after each folder opening.
        if (platform::QuitRequested())
            return LocalFailureChoice::Quit;
        box.exec();
        // Anything but the folder and retry buttons counts as Quit.
        if (box.clickedButton() != open)
            return box.clickedButton() == retry ? LocalFailureChoice::Retry : LocalFailureChoice::Quit;
        platform::ShellOpen(folder);
    }
}

void UpdateDlgView::Redraw() {
    // repaint paints at once, where update only schedules a paint.
    repaint();
}

// The completions stop coming here with the timer; once the wake is withdrawn, none runs any more.
void UpdateDlgView::StopTimer() {
    m_progressTimer.stop();
    m_timer.stop();
    m_host.SetCompletionWake(nullptr, nullptr);
}

void UpdateDlgView::Close() {
    close();
}

void UpdateDlgView::Cancel() {
    // reject goes through done, so the logic is told of the ending there.
    reject();
}

void UpdateDlgView::done(int result) {
    CKeyColorDialog::done(result);
    m_logic.OnDestroy();
}

// Enter and Escape would end the dialog; here they do nothing.
void UpdateDlgView::keyPressEvent(QKeyEvent* event) {
    // Going straight to QWidget skips the dialog's own handling of these three keys; every other
    // key goes to the base.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        QWidget::keyPressEvent(event);
        break;
    default:
        CKeyColorDialog::keyPressEvent(event);
    }
}

bool UpdateDlgView::event(QEvent* event) {
    // The window's own input meets PreTranslateInput first; a swallowed event never reaches the
    // base.
    return PreTranslateInput(event) || CKeyColorDialog::event(event);
}

// The base watches every control of the window; their mouse input passes here first as well.
bool UpdateDlgView::eventFilter(QObject* watched, QEvent* event) {
    // The window's own events are left out here, since event already ran PreTranslateInput on
    // them.
    if (watched != this && PreTranslateInput(event))
        return true;
    return CKeyColorDialog::eventFilter(watched, event);
}

// The right button does nothing anywhere in the window, and the left button drags it from
// anywhere, its controls included.
bool UpdateDlgView::PreTranslateInput(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Right presses and double clicks are swallowed; a left press starts a drag from the
        // window's and cursor's screen positions but returns false, so a control under the cursor
        // still gets its click.
        if (mouse->button() == Qt::RightButton)
            return true;
        if (mouse->button() == Qt::LeftButton) {
            const QPoint cursor = mouse->globalPosition().toPoint();
            m_drag.Begin({x(), y()}, {cursor.x(), cursor.y()});
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_drag.End();
        return false;
    case QEvent::MouseMove: {
        // Moves without a drag pass on; during a drag each move places the window where the drag
        // model puts it and is swallowed.
        if (!m_drag.Active())
            return false;
        const QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const skin::tagPoint position = m_drag.MoveTo({cursor.x(), cursor.y()});
        move(position.x, position.y);
        return true;
    }
    default:
        return false;
    }
}

} // namespace loading
