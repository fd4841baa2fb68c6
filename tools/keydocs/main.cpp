// picotam_keydocs ROOT: writes the lists of keys into the files of the
// repository at ROOT that hold them (tools/keydocs/keydocs.cpp says which).
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/keydocs/keydocs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: picotam_keydocs ROOT\n";
        return 2;
    }
    const std::string root = argv[1];
    // One failing file sets the status to 1 but does not stop the others from being updated.
    int status = 0;
    for (const keydocs::Made& made : keydocs::lists()) {
        const std::string path = root + "/" + made.path;
        // Binary mode here and for the output keeps line endings as they are, so the comparison
        // below is byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::optional<std::string> updated = in ? keydocs::withList(text.str(), made.list) : std::nullopt;
        if (!updated) {
            std::cerr << path << ": cannot read it, or it lacks the markers of its list of keys\n";
            status = 1;
            continue;
        }
        // An up-to-date file is never opened for writing, which would truncate it.
        if (*updated == text.str())
            continue;
        std::ofstream out(path, std::ios::binary);
        out << *updated;
        // Flushing brings out errors still hidden by buffering before success is reported.
        if (!out.flush()) {
            std::cerr << path << ": cannot write it\n";
            status = 1;
            continue;
        }
        std::cout << "wrote the keys of " << made.path << "\n";
    }
    return status;
}
