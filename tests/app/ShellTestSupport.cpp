#include "app/ShellTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace tarvik::test {

namespace {

// Before main: the shared settings and the project history must land in a folder of this run,
// never in the user's own.
[[maybe_unused]] const bool isolated = [] {
    static QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toUtf8().constData(), 1);
    return true;
}();

} // namespace

QString dataFile(const char* name) {
    return QDir(QStringLiteral(TARVIK_TEST_DATA_DIR)).filePath(QString::fromUtf8(name));
}

} // namespace tarvik::test
