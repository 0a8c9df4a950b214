#pragma once
// CShockwaveFlash: the Flash control window. It hosts Ruffle in a QWebEngineView with a profile
// of its own that keeps everything in memory; Ruffle's files and the movie come from memory
// through the launcherflash: scheme, the movie's external calls arrive through QWebChannel, and
// its TCP sockets go through a WebSocket relay on loopback. PrepareFlashPlayerHost()
// (FlashPlayerHost.h) must have run before the QApplication was created.

#include "platform/ShockwaveFlashControl.h"
#include "platform/qt/FlashPreview.h"

#include <QJsonArray>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <string>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace platform {

class FlashChannelBridge;
class FlashSchemeHandler;
class FlashSocketRelay;

class CShockwaveFlash : public QWidget, public IShockwaveFlash {
public:
    CShockwaveFlash();
    ~CShockwaveFlash() override;

    // Creates the player as a child of `parent` (which may be null for a top-level window) and
    // starts loading the player page. False when the player cannot be hosted.
    bool Create(const std::string& windowName, bool visible, const QRect& rect, QWidget* parent,
                int controlId);
    int ControlId() const { return controlId_; }

    void Play() override;
    void Stop() override;
    bool IsPlaying() override;
    bool CallFunction(const std::string& request, std::string* reply) override;
    // Ruffle puts no local-file sandbox on a movie served from memory: nothing to lift.
    void DisableLocalSecurity() override {}
    bool InitNew() override;
    bool Load(IFlashStream& stream) override;
    void SetEvents(IShockwaveFlashEvents* events) override { events_ = events; }
    // Takes effect for the next movie loaded.
    void SetSocketTarget(uint16_t port) override;

    // How long CallFunction waits for a starting movie to register the callback it names.
    void SetCallTimeout(int milliseconds) { callTimeoutMs_ = milliseconds; }
    // True once the player page has loaded and reached the control (movies start from then on).
    bool IsPlayerReady() const { return pageReady_; }
    // The relay's address, token included (for diagnostics and tests).
    QString SocketRelayUrl() const;
    // For the movie preview; takes effect for the next movie loaded.
    void SetPreview(const FlashPreview& preview);

private:
    void OnPageReady();
    void StartMovie();
    void RunScriptLater(const QString& script);
    std::optional<QVariant> RunScript(const QString& script, int timeoutMs);

    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    FlashSchemeHandler* scheme_ = nullptr;
    FlashChannelBridge* bridge_;
    FlashSocketRelay* relay_;
    IShockwaveFlashEvents* events_ = nullptr;
    FlashPreview preview_;
    QJsonArray previewProxies_;
    int controlId_ = 0;
    int callTimeoutMs_ = 20000;
    bool pageReady_ = false;
    bool movieLoaded_ = false;
    bool playing_ = false;
};

} // namespace platform
