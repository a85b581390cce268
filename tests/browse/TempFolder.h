/*
 * Ties a test's files to the life of one object, so they are removed even when the test ends
 * early.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace umbravue::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("umbravue-browse-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal there instead of throwing from
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder while the first object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path touch(const std::string& name) const
    {
        const auto file = path_ / name;
        // The temporary stream closes at the end of this statement, so the byte is written before
        // the path is returned.
        std::ofstream(file) << "x";
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace umbravue::testing
