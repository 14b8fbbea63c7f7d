// A book of the field menu's books page (the bestiary, the almanac): a
// title, summary lines, and pages of rows, each row a name, the lines of its
// page and whether it is shown.
#pragma once

#include <string>
#include <vector>

namespace lumo::town {

struct BookRow {
  std::string name;
  std::vector<std::string> lines;
  bool shown = false;
  friend bool operator==(const BookRow&, const BookRow&) = default;
};

struct BookPage {
  std::string title;
  std::vector<BookRow> rows;
  friend bool operator==(const BookPage&, const BookPage&) = default;
};

struct BookCatalogue {
  std::string title;
  std::vector<std::string> summary;
  std::vector<BookPage> pages;
  friend bool operator==(const BookCatalogue&, const BookCatalogue&) = default;
};

}  // namespace lumo::town
