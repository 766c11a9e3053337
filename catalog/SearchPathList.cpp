/*
 * Implements the search-path list the dialog edits. Free functions trim, sort, indent and regroup
 * entries, and turn hand-written native paths into catalog form. TSearchPathList owns one vector
 * of entries. Add and Remove normalise that vector after every change, while CycleMode changes
 * only a mode. Load and Save pass the vector straight to the catalog-file reader and writer.
 */
#include "catalog/SearchPathList.h"

#include "catalog/Collation.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kt {
namespace {

// Every byte from 0 to 32 counts as blank, control bytes included. The unsigned cast keeps bytes
// of 0x80 and above from reading as negative and so counting as blank.
bool IsBlank(char c) { return (unsigned char)c <= 32; }

// The result is a view into s, so it is valid only while s's storage is unchanged.
std::string_view Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

const TCollator& CaseBlindCollator() {
  static const TCollator collator = TCollator::CaseBlind();
  return collator;
}

}  // namespace

std::string_view AddOutcomeMessage(TAddOutcome outcome) {
  switch (outcome) {
    case TAddOutcome::Added: return {};
    case TAddOutcome::Missing: return "Das angegebene Verzeichnis existiert nicht!";
    case TAddOutcome::AlreadyListed: return "Das angegebene Verzeichnis ist bereits eingetragen!";
  }
  return {};
}

TSearchPathMode NextSearchPathMode(TSearchPathMode mode) {
  switch (mode) {
    case TSearchPathMode::pmSkip: return TSearchPathMode::pmAtEnd;
    case TSearchPathMode::pmAtEnd: return TSearchPathMode::pmIndex;
    case TSearchPathMode::pmIndex: return TSearchPathMode::pmSkip;
  }
  return TSearchPathMode::pmSkip;
}

void NormalizeSearchPaths(std::vector<TSearchPath>& entries) {
  for (TSearchPath& e : entries) {
    const std::string_view t = Trimmed(e.Text);
    // std::string(t) copies the view before the assignment replaces the buffer it points into. A
    // text is rewritten only when trimming removed something.
    if (t.size() != e.Text.size()) e.Text = std::string(t);
  }
  const size_t n = entries.size();
  // With no entry or one entry there is nothing to order. This also guarantees that entries[0]
  // exists for the regroup step.
  if (n < 2) return;

  // Sort through sort keys, one per entry; stable, so entries that compare
  // equal keep their order.
  const TCollator& collator = CaseBlindCollator();
  std::vector<std::string> keys(n);
  // Each sort key is computed once rather than in every comparison, and comparing keys with <
  // gives the collator's order.
  for (size_t i = 0; i < n; ++i) keys[i] = collator.SortKey(entries[i].Text);
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // Only indices are sorted, so afterwards each entry is moved exactly once.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<TSearchPath> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);

  // Indent: every pair, texts as they stand at that moment.
  for (size_t i = 0; i + 1 < n; ++i) {
    // The parent text carries the blanks it already received in this loop, and so do the later
    // texts. For "c:\a", "c:\a\b", "c:\a\b\c": at i = 0 both later entries get four blanks; at i =
    // 1 the parent is "    c:\a\b\", which "    c:\a\b\c" contains, so that entry ends with eight
    // blanks.
    const std::string parent = entries[i].Text + '\\';
    for (size_t j = i + 1; j < n; ++j)
      if (Contains(entries[j].Text, parent)) entries[j].Text.insert(0, 4, ' ');
  }

  // Regroup, one pass.
  std::string root = entries[0].Text + '\\';
  // Example: "d:\x", "d:\x (y)", "    d:\x\y" with root "d:\x\". At k = 1, text 1 lacks the root
  // and text 2 holds it, so the two swap, giving "d:\x", "    d:\x\y", "d:\x (y)".
  for (size_t k = 1; k + 1 < n; ++k) {
    if (!Contains(entries[k].Text, root) && Contains(entries[k + 1].Text, root))
      std::swap(entries[k], entries[k + 1]);
    else
      root = entries[k + 1].Text;
  }
}

void CatalogFormSearchPaths(std::vector<TSearchPath>& entries, const TPathMapper& mapper) {
  for (TSearchPath& e : entries) {
    const std::string_view text = e.Text;
    const std::string_view folder = Trimmed(text);
    // Only a trimmed text starting with '/' is treated as a native path; empty entries and entries
    // already in catalog form stay untouched.
    if (folder.empty() || folder.front() != '/') continue;
    const std::string native = IsValidUtf8(folder) ? std::string(folder) : Cp1252ToUtf8(folder);
    // The indentation length is the distance between the trimmed view and the full text, because
    // both views point into the same buffer.
    const size_t indent = size_t(folder.data() - text.data());
    e.Text = std::string(text.substr(0, indent)) + AsciiLower(mapper.ToCatalog(std::filesystem::path(native)));
  }
}

std::optional<TFileError> TSearchPathList::Load(const std::filesystem::path& file) {
  return ReadSearchPathFile(file, entries_);
}

bool TSearchPathList::Save(const std::filesystem::path& file, std::error_code& ec) const {
  return WriteSearchPathFile(file, entries_, ec);
}

TAddResult TSearchPathList::Add(std::string text,
                                const std::function<bool(std::string_view catalogPath)>& folderExists) {
  // Only one backslash goes: "d:\" becomes "d:", while a text ending in two backslashes keeps one.
  if (!text.empty() && text.back() == '\\') text.pop_back();
  // The callback sees the text as typed, before lower-casing. A refused text goes back to the
  // field unchanged apart from the removed backslash.
  if (!folderExists || !folderExists(text)) return {TAddOutcome::Missing, std::move(text)};
  std::string lowered = AsciiLower(text);
  for (const TSearchPath& e : entries_)
    if (Trimmed(e.Text) == lowered) return {TAddOutcome::AlreadyListed, std::move(text)};
  entries_.push_back({std::move(lowered), TSearchPathMode::pmIndex});
  // Normalising sorts the new entry into place, so afterwards it is usually not the last entry.
  Normalize();
  return {TAddOutcome::Added, {}};
}

bool TSearchPathList::Remove(size_t index) {
  if (index >= entries_.size()) return false;
  entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  Normalize();
  return true;
}

bool TSearchPathList::CycleMode(size_t index) {
  if (index >= entries_.size()) return false;
  // Modes play no part in the order, so no normalising is needed here.
  entries_[index].Mode = NextSearchPathMode(entries_[index].Mode);
  return true;
}

}  // namespace kt
