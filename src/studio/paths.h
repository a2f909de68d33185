// Paths as the studio shows, reads and compares them. "/" is the one separator, and a trailing
// "/" adds no component: "~/games/" and "~/games" name the same folder with the same name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace studio {

// The home folder: USERPROFILE when it is set to valid UTF-8 (even empty), else HOME on the
// same terms, else the empty path. (The reverse of the order the application folder falls
// back on.) The site's key file is looked for here.
std::filesystem::path home_folder();

// A path for display: "~" for the home folder, "~/games" for a folder in it. The home text must
// match byte for byte and be followed by "/" or the end; anything else is shown unchanged.
std::string tilde_path(const std::filesystem::path& path);

// A typed folder path with its home shortcut expanded: "~" alone gives the home folder with a
// closing "/", "~/games" the home folder joined with "games". Anything else (also "~games" and
// "~\games") is given back unchanged.
std::string home_relative(std::string_view typed);

// The folder's last component ("games" for "/home/me/games/"); empty for "/" and for an empty
// path. Bytes that are not UTF-8 are replaced.
std::string folder_name(const std::filesystem::path& path);

// Whether two paths name the same folder by their components: empty components (a doubled or
// trailing "/") are skipped; letters compare exactly, case included.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// A relative path made absolute against the working folder (with "." and ".." taken out);
// an absolute one as it is. A path is opened and remembered absolute, so that the recent list
// names the same folder whatever folder the studio is started from next time.
std::filesystem::path absolute_folder(const std::filesystem::path& path);

}  // namespace studio
