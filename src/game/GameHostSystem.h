#pragma once
// The system services the game-host bridge needs: starting a fresh launcher and the two parts of
// the machine identity. CGameHostSystem is the real one; tests put a recorder in its place.

#include <functional>
#include <string>

namespace game {

class IGameHostSystem {
public:
    virtual ~IGameHostSystem() = default;
    // Starts a fresh launcher as a new, independent process; nothing waits for it.
    virtual void RestartLauncher() = 0;
    // The hardware address as six two-digit lowercase hexadecimal numbers joined with "-";
    // "00-00-00-00-00-00" when the machine has none.
    virtual std::string MacAddress() = 0;
    // 0 with the address filled in; -1 when the address-echo page cannot be opened or read; -2 when
    // no line of it holds a bracketed text.
    virtual int LookUpPublicAddress(std::string& address) = 0;
};

class CGameHostSystem : public IGameHostSystem {
public:
    // ipEchoUrl: the address-echo page (the ipEchoUrl setting); empty means no lookup at all.
    // restart: how the application starts a fresh launcher (it may have an update to install
    // first); none: the running executable starts again.
    explicit CGameHostSystem(std::string ipEchoUrl, std::function<void()> restart = {})
        : m_ipEchoUrl(std::move(ipEchoUrl)), m_restart(std::move(restart)) {}

    void RestartLauncher() override;
    std::string MacAddress() override;
    int LookUpPublicAddress(std::string& address) override;

private:
    std::string m_ipEchoUrl;
    std::function<void()> m_restart;
};

} // namespace game
