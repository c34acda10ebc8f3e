#pragma once

#include "Item.h"

#include <vector>

class Database;

// The library the benchmarks measure against: 100,000 items of every kind
// (images with recognised text, links, text bodies, some notes and
// favourites), their words drawn with a Zipf-like spread so that a short
// prefix such as "pra" matches many of them. The same items on every run.
namespace BenchLibrary {

constexpr int itemCount = 100000;

std::vector<Item> items();
// Inserts items() in one transaction.
void fill(Database &database);

} // namespace BenchLibrary
