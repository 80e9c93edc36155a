#include "engine/records/RecordSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/file/TemporaryFile.h"

namespace trv {
namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string_view RecordErrorText(RecordError error)
{
    switch (error) {
        case RecordError::NothingToRecord:
            return "Nothing to record";
        case RecordError::CannotCreateFolder:
            return "Cannot start record: failed to create recording folder";
        case RecordError::FolderMissing:
            return "Cannot start record: Target folder does not exist";
        case RecordError::None:
            break;
    }
    return "";
}

RecordFolderCheck RecordSession::CheckFolder(const std::string& text)
{
    RecordFolderCheck check;
    check.multiple = text.find('#') != std::string::npos;
    if (check.multiple) {
        const FolderParts parts = SplitRecordFolder(ExpandHome(text));
        check.valid = RecordFolderPattern(parts) && FolderExists(parts.parent);
    } else {
        check.valid = FolderExists(text);
    }
    return check;
}

RecordPlan RecordSession::Prepare(const RecordRequest& request)
{
    RecordPlan plan;
    if (!request.video && !request.audio) {
        plan.error = RecordError::NothingToRecord;
        return plan;
    }
    std::string folder = ExpandHome(request.folder);
    const bool multipleFolders = folder.find('#') != std::string::npos;
    if (multipleFolders) {
        const FolderParts parts = SplitRecordFolder(folder);
        if (RecordFolderPattern(parts) && FolderExists(parts.parent)) {
            const std::size_t hash = parts.last.rfind('#');
            const std::string namePrefix = parts.last.substr(0, hash);
            const std::string nameSuffix = parts.last.substr(hash + 1);
            // A folder made meanwhile by someone else is passed over, as one
            // that existed before.
            for (;;) {
                std::string path;
                do {
                    ++folderCounter_;
                    path = parts.parent + "/" + namePrefix + std::to_string(folderCounter_) + nameSuffix;
                } while (PathExists(path));
                if (::mkdir(path.c_str(), 0777) == 0) {
                    folder = path;
                    break;
                }
                if (errno != EEXIST) {
                    plan.error = RecordError::CannotCreateFolder;
                    return plan;
                }
            }
        }
    }
    // Also a plain folder may have gone since it was checked.
    if (!FolderExists(folder)) {
        plan.error = RecordError::FolderMissing;
        return plan;
    }
    plan.mayOverwrite = !multipleFolders;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    plan.folder = folder;
    // Temporaries of a recording whose process was killed would stay for good.
    if (!multipleFolders)
        RemoveStaleTemporaries(folder);
    if (request.video) {
        const FrameNames names = RecordFrameNames(folder, request.videoName, request.videoExtension);
        plan.prefix = names.prefix;
        plan.suffix = names.suffix;
    }
    if (request.audio)
        plan.audioFile = WithExtension(folder + request.audioName, request.audioExtension);
    return plan;
}

std::string ExpandHome(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    const std::string p = ExpandHome(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FolderParts SplitRecordFolder(const std::string& text)
{
    std::string t = text;
    if (!t.empty() && t.back() == '/')
        t.pop_back();
    const std::size_t slash = t.rfind('/');
    if (slash == std::string::npos)
        return {t, t};
    return {t.substr(0, slash), t.substr(slash + 1)};
}

bool RecordFolderPattern(const FolderParts& parts)
{
    return parts.parent.find('#') == std::string::npos && parts.last.find('#') != std::string::npos;
}

std::string FileExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return "";
    return name.substr(dot);
}

std::string WithExtension(const std::string& name, const std::string& extension)
{
    return Lower(FileExtension(name)) == Lower(extension) ? name : name + extension;
}

FrameNames RecordFrameNames(const std::string& folder, const std::string& name, const std::string& extension)
{
    const std::size_t hash = name.rfind('#');
    const std::string full = WithExtension(name, extension);
    if (hash == std::string::npos)
        return {folder + full, ""};
    return {folder + name.substr(0, hash), full.substr(hash + 1)};
}

}  // namespace trv
