#pragma once
// Large texts go back to the system as soon as they are freed.
namespace koordel::engine {

// A pane or a file of a large catalogue holds hundreds of megabytes at a time. The C
// library keeps blocks from some tens of megabytes down in the heap once a large block
// has been freed, and a heap seldom shrinks: memory used for one drawing would stay
// taken for the rest of the run. Called once at the start of a program.
void returnLargeBlocksToTheSystem();

// Gives back what the heaps hold free, those of ended worker threads too: the pieces of
// a list are worked on by threads whose heaps keep their freed memory otherwise, some
// hundred megabytes after an ordering of a million points that the next large text
// cannot use. Called once such work is done.
void returnFreedMemory();

}  // namespace koordel::engine
