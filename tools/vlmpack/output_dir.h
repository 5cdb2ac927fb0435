// The output folder of vlmpack build, replaced whole or not at all: the set is written into
// a new folder beside OUTDIR and renamed into its place only once it is complete and checked.
// Until then OUTDIR is as it was; a build that stops for any reason leaves it so.
#pragma once

#include <string>
#include <vector>

namespace vlm::pack {

class StagedDirectory {
  public:
    StagedDirectory() = default;
    // Removes the new folder, and the parents made for it, unless it was put in place.
    ~StagedDirectory();
    StagedDirectory(const StagedDirectory&) = delete;
    StagedDirectory& operator=(const StagedDirectory&) = delete;

    // Makes the new folder beside `target`. Refuses a target that exists and is not a
    // directory, and one that is a directory with something in it unless `replace`. A
    // target that is a symbolic link to a directory stands for that directory. False with a
    // reason otherwise.
    bool begin(const std::string& target, bool replace, std::string& error);
    // Where the set is written.
    const std::string& path() const { return staging_; }
    // Puts the new folder in the target's place (the old one, if any, is removed after).
    // False with a reason when it cannot be; `warning` names an old folder that could not
    // be removed.
    bool commit(std::string& error, std::string& warning);

  private:
    void discard();

    std::string target_;  // the real place of OUTDIR
    std::string staging_; // the new folder beside it, "" when none
    bool targetFull_ = false;
    std::vector<std::string> madeParents_; // parents made by begin, deepest last
};

// True when `path` is a directory with no entry in it.
bool isEmptyDirectory(const std::string& path);

} // namespace vlm::pack
