#include "game/GameRequest.h"

#include <cstring>

namespace game {

bool CGameRequest::Parse(std::string_view request) {
    m_count = 0;
    if (request.size() + 1 > kMaxRequestBytes)
        return false;
    if (m_document.Parse(request.data(), request.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* invoke = m_document.FirstChildElement("invoke");
    if (!invoke)
        return false;
    const char* name = invoke->Attribute("name");
    if (!name || std::strcmp(name, "JsCallClient") != 0)
        return false;
    const tinyxml2::XMLElement* arguments = invoke->FirstChildElement("arguments");
    if (!arguments)
        return false;
    for (const tinyxml2::XMLElement* s = arguments->FirstChildElement("string"); s && m_count < kMaxArguments;
         s = s->NextSiblingElement("string")) {
        // An empty <string/> takes no position: the next one moves up.
        if (const tinyxml2::XMLNode* content = s->FirstChild())
            m_arguments[m_count++] = content->Value();
    }
    return true;
}

} // namespace game
