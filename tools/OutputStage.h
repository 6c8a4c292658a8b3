#pragma once
// Where a pack writes: a new folder beside OUT that takes OUT's place in one rename once everything
// is written, so a pack that fails part way leaves OUT as it was, and a reader of OUT sees the old
// output or the new one, never a mix.
#include <filesystem>

namespace tavimoor::tools {

class OutputStage {
public:
    // Takes the lock beside OUT (one pack at a time per OUT; another running pack is an error),
    // removes what a killed pack left there, and makes the new folder. With keepOld, the new folder
    // starts with every file of OUT (hard links where the file system allows, copies otherwise): a
    // file in the stage must then be replaced by a new file, never written in place.
    OutputStage(const std::filesystem::path& out, bool keepOld);
    ~OutputStage();  // removes the new folder unless committed
    OutputStage(const OutputStage&) = delete;
    OutputStage& operator=(const OutputStage&) = delete;

    const std::filesystem::path& Path() const { return stage_; }
    // OUT becomes the new folder in one step (the two folders are exchanged where the file system
    // can, else OUT is moved aside first), then the previous OUT is removed.
    void Commit();

private:
    std::filesystem::path out_;
    std::filesystem::path stage_;
    int lock_ = -1;
    bool committed_ = false;
};

}  // namespace tavimoor::tools
