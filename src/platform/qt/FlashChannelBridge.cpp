/*
 * Forwards each slot the page calls through QWebChannel to the matching std::function member. A
 * call whose function is unset is dropped.
 */
#include "platform/qt/FlashChannelBridge.h"

namespace platform {

void FlashChannelBridge::pageReady() {
    if (onPageReady)
        onPageReady();
}

void FlashChannelBridge::call(const QString& name, const QJsonArray& arguments) {
    if (onCall)
        onCall(name, arguments);
}

void FlashChannelBridge::fsCommand(const QString& command, const QString& arguments) {
    if (onFSCommand)
        onFSCommand(command, arguments);
}

void FlashChannelBridge::trace(const QString& text) {
    if (onTrace)
        onTrace(text);
}

void FlashChannelBridge::playerError(const QString& message) {
    if (onPlayerError)
        onPlayerError(message);
}

} // namespace platform
