#pragma once

// The drive of the Kalmet export's fuzz target, shared with the test that replays its kept
// inputs: any visualisation document in a project of two signals is exported without stopping
// abnormally, and the project form it gives reads back.

#include "catalog/BlockCatalog.h"
#include "compiler/CompiledProgram.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetFiles.h"
#include "project/QvnProject.h"
#include "project/XmlReader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace tarvik::fuzz {

inline void kalmetExport(const std::uint8_t* data, std::size_t size) {
    const BlockDef* adder = BlockCatalog::shared().blockOfType("IAdd");
    const std::string guid = adder ? adder->guid : "{UNKNOWN}";
    std::string modules;
    for (const char* id : {"7", "8"}) {
        modules += std::string("<MODULE ID=\"") + id + "\" GUID=\"" + guid + "\" NAME=\"B" + id +
                   "\" PAGE=\"List 1\" THREAD_ID=\"1\"><OUT_PINS><OUT_PIN/></OUT_PINS></MODULE>";
    }
    QvnProject project(
        XmlReader::parse("<QVN_PROJ PROFILE=\"Braxo-P\"><PAGES><PAGE CAPTION=\"List 1\"/>"
                         "</PAGES><MODULES>" +
                         modules + "</MODULES></QVN_PROJ>"));
    project.setOrvaneDocument(std::vector<std::uint8_t>(data, data + size));
    CompiledProgram program;
    program.outputs = {{7, {{0, VarRef::intWord(3)}}}, {8, {{0, VarRef::intWord(4)}}}};
    try {
        const auto files =
            KalmetFiles::build(project, program, std::chrono::system_clock::time_point{});
        if (files) {
            DfmReader::parse(std::string(files->kvp.begin(), files->kvp.end()));
        }
    } catch (const std::exception&) {
        std::abort();
    }
}

} // namespace tarvik::fuzz
