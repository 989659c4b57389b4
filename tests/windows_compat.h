#pragma once
// The few POSIX calls that the portable tests make, on Windows, where the tests are
// built with mingw-w64 and run under Wine; put before every test source there by the
// build (-include), so that the tests themselves stay as they are.
#ifdef _WIN32

#include <direct.h>
#include <stdlib.h>
#include <string.h>

#include <random>

// A new folder named by `pattern` with its last six characters (XXXXXX) replaced.
inline char* mkdtemp(char* pattern) {
  const size_t n = strlen(pattern);
  if (n < 6 || strcmp(pattern + n - 6, "XXXXXX") != 0) return nullptr;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = n - 6; i < n; ++i) pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    if (_mkdir(pattern) == 0) return pattern;
  }
  return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value);
}

// An empty value takes the variable away on Windows.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

#endif  // _WIN32
