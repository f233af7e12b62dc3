#pragma once

#include "project/QvnProject.h"

#include <memory>
#include <string>

namespace tarvik {

class OrvaneSource;

/// A further PLC program shown in the same visualisation; its values are addressed by keys
/// that carry the station's key.
class OrvaneStation {
public:
    OrvaneStation(std::string name, QvnProject project)
        : m_name(std::move(name)), m_project(std::move(project)) {}

    const std::string& name() const { return m_name; }
    QvnProject& project() { return m_project; }
    const std::shared_ptr<OrvaneSource>& source() const { return m_source; }
    void setSource(std::shared_ptr<OrvaneSource> source) { m_source = std::move(source); }

private:
    std::string m_name;
    QvnProject m_project;
    std::shared_ptr<OrvaneSource> m_source;
};

} // namespace tarvik
