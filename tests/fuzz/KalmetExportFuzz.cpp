// Feeds arbitrary bytes as the visualisation document of a project through the Kalmet export:
// it must never stop abnormally, and every project form it gives must read back.
#include "KalmetExportInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::kalmetExport(data, size);
    return 0;
}
