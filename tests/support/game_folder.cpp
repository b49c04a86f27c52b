#include "game_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

TempGameFolder::TempGameFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brenmoor-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "cannot make a temporary folder";
    root_ = tmpl;
    game_ = root_ / "game";
    windows_ = root_ / "windows";
    std::filesystem::create_directories(game_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(game_);
    game_ = std::filesystem::current_path();  // the host's own spelling of the path
    if (const char* outer = getenv("BRENMOOR_WINDOWS_DIR")) previousWindows_ = outer;
    setenv("BRENMOOR_WINDOWS_DIR", windows_.c_str(), 1);
}

TempGameFolder::~TempGameFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    // A folder made inside another (a test's inside its program's) hands the
    // outer Windows folder back.
    if (previousWindows_) setenv("BRENMOOR_WINDOWS_DIR", previousWindows_->c_str(), 1);
    else unsetenv("BRENMOOR_WINDOWS_DIR");
    // Read-only files do not stop the removal of their folder on this host.
    std::filesystem::remove_all(root_, ec);
}

void TempGameFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = game_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string TempGameFolder::Read(const std::string& name) const {
    std::ifstream in(game_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
