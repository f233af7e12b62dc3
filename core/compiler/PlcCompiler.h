#pragma once

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "catalog/ResolvedPinCache.h"
#include "compiler/CompileContext.h"
#include "compiler/CompiledProgram.h"
#include "compiler/LogoCheck.h"
#include "compiler/RecordEncoder.h"
#include "project/CatalogView.h"
#include "project/QvnProject.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace tarvik {

/// Turns a block project into a program for the board its PROFILE names: runs the passes in a
/// fixed order, lays out the image and applies the board rules. Never throws on project data:
/// a program that must not be uploaded has a non-empty `errors` list.
class PlcCompiler {
public:
    using NameSet = std::set<std::string, std::less<>>;
    /// Turns built-in template instances into ordinary macro blocks; gives the project itself
    /// when there are none.
    using Materializer = std::function<QvnProject(QvnProject&, const CatalogView&)>;

    /// What the compiler uses from outside; each empty entry takes the process-wide default.
    struct Services {
        const PlcProfiles* profiles = nullptr;
        /// The block record and flow encoders; RecordEncoder::none() writes no code.
        const RecordEncoder* records = nullptr;
        const LogoCheck* logo = nullptr;
        Materializer materialize;
        /// The resolved pins of the project's blocks, shared with a caller that reads them
        /// too; each compile() keeps its own when empty. A cache made for another profile or
        /// table is not used. Shared only while the project does not change.
        std::shared_ptr<ResolvedPinCache> pins;
    };

    PlcCompiler(QvnProject project, const BlockCatalog& catalog);
    PlcCompiler(QvnProject project, const BlockCatalog& catalog, Services services);

    /// Compiles the project; may be called again and gives the same result.
    CompiledProgram compile();

    /// Block types that produce no record in the thread code.
    static const NameSet& noCodeTypes();
    /// Block types written by the flow encoder instead of the record encoder.
    static const NameSet& flowTypes();

private:
    QvnProject m_project;
    const BlockCatalog& m_catalog;
    const PlcProfiles& m_profiles;
    const RecordEncoder& m_records;
    const LogoCheck& m_logo;
    std::string m_profile;
    std::shared_ptr<ResolvedPinCache> m_pins;
};

} // namespace tarvik
