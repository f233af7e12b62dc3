#pragma once

#include "ai/ProjectPlan.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

/// What describing blocks of one project needs: the profile, its threads and which pins wires
/// feed (so that their constants are not described).
class PlanBlockDescription {
public:
    PlanBlockDescription(QvnProject& project, const BlockCatalog& catalog);

    /// The block as a plan block under that id; none without a definition. A macro call
    /// carries its macro and its non-zero values; threads only where asked.
    std::optional<ProjectPlan::Block> describe(const QvnModule& module, const std::string& id,
                                               bool withThread) const;
    /// "source.Out" and "target.In" of a wire by pin labels; none when a pin is not found.
    std::optional<std::vector<std::string>> wire(const QvnConnection& wire, bool parameter,
                                                 const QvnModule& source, const QvnModule& target,
                                                 const std::string& sourceID,
                                                 const std::string& targetID) const;

    const std::vector<QvnConnection>& inputWires() const { return m_inputWires; }
    const std::vector<QvnConnection>& paramWires() const { return m_paramWires; }
    const BlockCatalog& catalog() const { return m_catalog; }

    /// NAME with "." as "_", or "b" + ID when it has none.
    static std::string baseID(const QvnModule& module);

private:
    const BlockCatalog& m_catalog;
    std::string m_profile;
    std::vector<std::string> m_threads;
    std::vector<QvnConnection> m_inputWires;
    std::vector<QvnConnection> m_paramWires;
    std::set<std::string, std::less<>> m_fedInputs;
    std::set<std::string, std::less<>> m_fedParams;
};

} // namespace tarvik
