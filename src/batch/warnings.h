#pragma once
// Warnings about a list's data, on standard error whether or not it is a terminal:
// what the rules of ordering did that the user may not expect. The list goes through.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "formats/ordering_notes.h"

namespace koordel::batch {

// One line per warning, the list named as `shown`: "pts.txt:1: taken as the count of
// points, but it reads as a point", "pts.txt: 12 names cut to 8 bytes, 2 of them now
// equal to another point's name: Talla123, …".
std::vector<std::string> orderingWarnings(const std::string& shown, const OrderingReport& report);

// Writes them, each as report() writes a line.
void warn(Progress& progress, const std::string& shown, const OrderingReport& ordering);

}  // namespace koordel::batch
