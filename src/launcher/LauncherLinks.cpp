#include "launcher/LauncherLinks.h"

namespace launcher {

std::vector<tagLinkControl> BuildLinkControls(const std::vector<package::LinkEntry>& links) {
    std::vector<tagLinkControl> controls;
    int htmlAreas = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const package::LinkEntry& link = links[i];
        tagLinkControl control;
        control.number = static_cast<int>(i) + 1;
        control.x = link.x;
        control.y = link.y;
        control.link = &link;
        if (link.type >= 1 && link.type <= 3) {
            control.kind = LinkControlKind::Button;
            control.commandId = kLinkCommandBase + link.type;
        } else if (link.type == kHtmlAreaLinkType) {
            control.kind = LinkControlKind::HtmlArea;
            control.commandId = kFirstHtmlAreaId + htmlAreas++;
            control.width = link.width;
            control.height = link.height;
        } else {
            continue;
        }
        controls.push_back(control);
    }
    return controls;
}

std::string ButtonImageName(int number, bool down) {
    return "config/" + std::to_string(number) + (down ? "_d.png" : "_n.png");
}

std::string StartPageFor(const package::LauncherSettings& settings, const package::LinkEntry& link) {
    return settings.startPage.empty() ? link.url : settings.startPage;
}

std::vector<std::string> HtmlAreaPages(const package::LauncherSettings& settings) {
    std::vector<std::string> pages;
    for (const package::LinkEntry& link : settings.links) {
        if (link.type == kHtmlAreaLinkType)
            pages.push_back(StartPageFor(settings, link));
    }
    return pages;
}

std::string LauncherTitle(const package::LauncherSettings& settings) {
    return settings.title + " V" + settings.version;
}

} // namespace launcher
