#pragma once
#include <string>
#include <string_view>

namespace trv {

// What the operator asked to record, as the record tab's fields hold it.
struct RecordRequest {
    bool video = false;
    bool audio = false;
    // A leading "~" stands for the home folder. A "#" in the last part asks
    // for a new folder per recording, numbered where the "#" stands.
    std::string folder;
    std::string videoName;       // the frame number takes the place of its last "#"
    std::string videoExtension;  // of the chosen format, lower case with its dot; empty for none
    std::string audioName;
    std::string audioExtension;
};

enum class RecordError { None, NothingToRecord, CannotCreateFolder, FolderMissing };

// The error box text of an error; empty for none.
std::string_view RecordErrorText(RecordError error);

// Where a recording's files go, or why it cannot start.
struct RecordPlan {
    RecordError error = RecordError::None;
    // Files of an earlier recording in the folder may be overwritten: true
    // for a folder given as it is, false for a new per-recording folder.
    bool mayOverwrite = false;
    std::string folder;  // ends in "/"
    // Image file n is prefix + n + suffix (prefix holds the folder).
    std::string prefix;
    std::string suffix;
    std::string audioFile;
};

// A folder text as the record tab shows it.
struct RecordFolderCheck {
    bool multiple = false;  // the text has a "#": one new folder per recording
    // Multiple: the parent exists, has no "#", and the last part has one.
    // Otherwise: the folder exists.
    bool valid = false;
};

// The recordings of one run: where each one's files go. Folder numbers count
// on through the run, passing over names that exist.
class RecordSession {
public:
    static RecordFolderCheck CheckFolder(const std::string& text);

    // Expands the folder (making the next numbered one in the multiple mode),
    // checks that it exists, removes the temporaries that writers killed in
    // the middle left there, and names the files.
    RecordPlan Prepare(const RecordRequest& request);

private:
    int folderCounter_ = 0;  // the number last used for a per-recording folder
};

// The rules Prepare and CheckFolder follow.

// A leading "~" stands for the user's home folder.
std::string ExpandHome(const std::string& path);
bool FolderExists(const std::string& path);

// A folder text with "#": one trailing "/" dropped, split at the last "/".
// Without any "/" both parts are the whole text.
struct FolderParts {
    std::string parent;
    std::string last;
};
FolderParts SplitRecordFolder(const std::string& text);
// The parent has no "#", the last part has one (whether the parent exists
// is asked separately).
bool RecordFolderPattern(const FolderParts& parts);

// The extension of a file name with its dot, as typed; empty without one.
std::string FileExtension(const std::string& name);
// name with extension appended unless it already ends so (compared without
// case: a.jpeg -> a.jpeg.JPG, b.jpg stays for .JPG).
std::string WithExtension(const std::string& name, const std::string& extension);

// What the save worker writes frame n to: prefix + n + suffix. folder ends in "/".
struct FrameNames {
    std::string prefix;
    std::string suffix;
};
FrameNames RecordFrameNames(const std::string& folder, const std::string& name, const std::string& extension);

}  // namespace trv
