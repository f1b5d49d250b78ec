// Directory trees on the disk for the tests of whole-folder transfers: made
// from a table of relative paths, and read back as one, so two trees compare
// name for name and byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ftptest {

// Relative path -> size and checksum of the bytes ("" for a directory, whose
// path ends in "/"; "link" for a symbolic link).
using FileTree = std::map<std::string, std::string>;

inline std::string Digest(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return std::to_string(bytes.size()) + " bytes, " + std::to_string(h);
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file and directory under root, links as what they are, not followed.
inline FileTree Contents(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  FileTree tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      tree[rel] = "link";
    else if (it->is_directory())
      tree[rel + "/"] = "";
    else {
      std::ifstream in(it->path(), std::ios::binary);
      tree[rel] = Digest(std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return tree;
}

// The tree a table of paths and their bytes describes.
inline FileTree Digests(const std::map<std::string, std::string>& files) {
  FileTree tree;
  for (const auto& [rel, bytes] : files) tree[rel] = rel.back() == '/' ? "" : Digest(bytes);
  return tree;
}

// Makes the table's files and directories under root.
inline void MakeTree(const std::filesystem::path& root, const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(root);
  for (const auto& [rel, bytes] : files) {
    if (rel.back() == '/')
      std::filesystem::create_directories(root / rel);
    else
      WriteFile(root / rel, bytes);
  }
}

}  // namespace ftptest
