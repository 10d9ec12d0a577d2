// gpssim: plays a Garmin receiver from a fixture on a pseudo-terminal and
// prints the terminal's path; a serial client (the program, or any other
// host) opens that path as its port. Runs until interrupted.
//   gpssim FIXTURE [--paced] [--baud N]
//   gpssim --nmea FILE      writes the lines of FILE once a second, looping
#include "ReceiverSimulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gpssim FIXTURE [--paced] [--baud N] | gpssim --nmea FILE\n");
        return 2;
    }
    gpssim::CReceiverSimulator sim;
    if (std::strcmp(argv[1], "--nmea") == 0) {
        if (argc < 3)
            return 2;
        std::ifstream in(argv[2]);
        std::string strLine;
        std::vector<std::string> vstr;
        while (std::getline(in, strLine))
            vstr.push_back(strLine + "\r\n");
        sim.SetNmea(true);
        if (!sim.Start())
            return 1;
        std::printf("%s\n", sim.SlavePath().c_str());
        std::fflush(stdout);
        for (size_t i = 0;; ++i) {
            if (!vstr.empty())
                sim.WriteRaw(vstr[i % vstr.size()]);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    std::string strError;
    if (!sim.LoadFixture(argv[1], &strError)) {
        std::fprintf(stderr, "gpssim: %s\n", strError.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paced") == 0)
            sim.Switches().bPaced = true;
        else if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc)
            sim.Switches().nBaud = static_cast<unsigned>(std::atoi(argv[++i]));
    }
    if (!sim.Start())
        return 1;
    std::printf("%s\n", sim.SlavePath().c_str());
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
