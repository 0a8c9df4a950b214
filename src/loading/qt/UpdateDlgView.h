#pragma once
// The loading window: a colour-keyed window (white is transparent) the size of
// "config/update.png" with the status line, the skinned progress bar and the close button. It
// shows what the loading logic says and turns its timer, its close button and its ending into
// calls on that logic.

#include "loading/IUpdateDlgView.h"
#include "loading/UpdateDlg.h"
#include "skin/CProgressModel.h"
#include "skin/WindowPlacement.h"
#include "skin/qt/CKeyColorDialog.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>

#include <atomic>

namespace package {
class LauncherConfig;
}

class CSkinButton;
class CSkinProgressBar;

namespace loading {

struct tagLoadingLayout;

class UpdateDlgView : public CKeyColorDialog, public IUpdateDlgView {
    Q_OBJECT
public:
    static constexpr int kProgressBarId = 350;
    static constexpr int kCloseButtonId = 352;
    static constexpr int kTimerPeriodMs = 1000;

    UpdateDlgView(ILoadingHost& host, const package::LauncherConfig& config, QWidget* parent = nullptr);
    ~UpdateDlgView() override;

    UpdateDlg& Logic() { return m_logic; }
    CSkinProgressBar* ProgressBar() const { return m_progressBar; }
    CSkinButton* CloseButton() const { return m_closeButton; }
    const QString& StatusText() const { return m_statusText; }
    bool IsLoadingStarted() const { return m_started; }

    void SetStatusText(const std::string& text) override;
    void SetBarPos(int position) override;
    void StepBar() override;
    void ShowDownloadProgress(int barShare, const std::string& detail) override;
    const QString& DownloadDetail() const { return m_downloadDetail; }
    void ShowMessage(const std::string& text) override;
    LocalFailureChoice AskAboutLocalFailure(const std::string& text, const std::string& folder) override;
    void Redraw() override;
    void StopTimer() override;
    void Close() override;
    void Cancel() override;

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter& painter) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool CreateContent();
    // The bar shows the steps' position with the running downloads' share on top.
    void ShowBar();
    bool CreateProgressBar(const QImage& styleSheet, const tagLoadingLayout& layout);
    bool CreateCloseButton(const tagLoadingLayout& layout);
    // Input seen before the window or its controls handle it; true when it is swallowed.
    bool PreTranslateInput(QEvent* event);
    // The HTTP client's wake: the completions run on this thread at its next turn.
    static void WakeOnCompletion(void* view);
    void DispatchSoon();

    ILoadingHost& m_host;
    const package::LauncherConfig& m_config;
    UpdateDlg m_logic;
    QImage m_background;
    QFont m_statusFont;
    QString m_statusText;
    CSkinProgressBar* m_progressBar = nullptr;
    CSkinButton* m_closeButton = nullptr;
    QTimer m_timer;
    QTimer m_progressTimer;
    CProgressModel m_stepsBar; // where the steps have put the bar
    int m_downloadShare = 0;
    QString m_downloadDetail;
    skin::CDragMove m_drag;
    bool m_started = false;
    std::atomic<bool> m_dispatchQueued{false};
};

} // namespace loading
