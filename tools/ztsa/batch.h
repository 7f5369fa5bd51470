// Runs one piece of work per document on N threads, each with a services table of its own,
// and prints the results in input order: -j 4 writes exactly what -j 1 writes.
#ifndef ZTSA_BATCH_H
#define ZTSA_BATCH_H

#include <functional>
#include <string>
#include <vector>

#include "host.h"

namespace ztsa {

struct ItemResult {
    std::string out;   // for standard output
    std::string err;   // for standard error (whole lines)
    int status = 0;    // 0, 1 or 2
};

using ItemWork = std::function<ItemResult(ZAPIServices *t, const std::string &input)>;

// The worst status of the items, or 2 when output failed or a table could not be made. At most
// `jobs` documents are being worked on at once, and at most a few results per thread wait for
// their turn to be printed. A progress line (files, files/s) goes to standard error when it is
// a terminal.
int RunBatch(Host &host, const std::vector<std::string> &inputs, int jobs, const ItemWork &work);

// -j N: 1 to 256 threads.
bool ParseJobs(const char *s, int *jobs);

// The work of a command over documents: one document, with --json or not.
using DocumentWork =
    std::function<ItemResult(ZAPIServices *t, const std::string &input, bool json)>;

// The command line that detect and props share (--json, -r, -j N, --files-from FILE|- with -0,
// --help, operands with "-" for standard input), then the batch over what it names.
int RunDocumentCommand(Host &host, int argc, char **argv, const char *name, const char *usage,
                       const DocumentWork &work);

} // namespace ztsa

#endif
