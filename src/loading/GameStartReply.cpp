#include "loading/GameStartReply.h"

#include <cstdlib>
#include <tinyxml2.h>

namespace loading {

namespace {

std::string ChildText(const tinyxml2::XMLElement* root, const char* name) {
    const tinyxml2::XMLElement* element = root->FirstChildElement(name);
    if (!element || !element->FirstChild() || !element->FirstChild()->ToText())
        return std::string();
    const char* text = element->FirstChild()->Value();
    return text ? text : "";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool ParseGameStartReply(const uint8_t* body, size_t length, GameStartReply& reply) {
    tinyxml2::XMLDocument document;
    if (!body || document.Parse(reinterpret_cast<const char*>(body), length) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("root");
    if (!root)
        return false;
    reply.flashVars = ChildText(root, "flashVars");
    reply.cdnUrl = ChildText(root, "cdnUrl");
    reply.asynUrl = ChildText(root, "asynUrl");
    return true;
}

bool ParseCheckFile(const std::string& text, uint32_t& loader, uint32_t& dictionary) {
    size_t blank = 0;
    while (blank < text.size() && !IsBlank(text[blank]))
        ++blank;
    if (blank == text.size())
        return false;
    size_t second = blank;
    while (second < text.size() && IsBlank(text[second]))
        ++second;
    if (second == text.size())
        return false;
    loader = static_cast<uint32_t>(std::strtoull(text.substr(0, blank).c_str(), nullptr, 10));
    dictionary = static_cast<uint32_t>(std::strtoull(text.c_str() + second, nullptr, 10));
    return true;
}

} // namespace loading
