/* The peer of the model compiler: libcups' PPD reader (ppdOpenFile) on printer
 * description files (read from the page cache: a copy at memory speed beside the
 * reading, where the model compiler reads its text from memory). Each file
 * is read again and again for at least SECONDS of CPU time; prints the CPU time of
 * one read of each file and, last, the time of one read of every file together
 * per KB of them. Built and run by model_peer.sh:
 *   ppd_peer SECONDS FILE...                                                   */
#include <cups/ppd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

static double cpu_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: ppd_peer SECONDS FILE...\n");
        return 2;
    }
    const double least = atof(argv[1]);
    double total_us = 0, total_kb = 0;
    for (int i = 2; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            perror(argv[i]);
            return 1;
        }
        const long size = (long)st.st_size;
        long reads = 0;
        const double start = cpu_seconds();
        double spent = 0;
        do {
            ppd_file_t* ppd = ppdOpenFile(argv[i]);
            if (!ppd) {
                fprintf(stderr, "libcups cannot read %s\n", argv[i]);
                return 1;
            }
            ppdClose(ppd);
            ++reads;
            spent = cpu_seconds() - start;
        } while (spent < least);
        const double us = spent * 1e6 / (double)reads, kb = (double)size / 1024.0;
        printf("%-60s %8.1f KB %9.1f us a read %6.2f us/KB\n", argv[i], kb, us, us / kb);
        total_us += us;
        total_kb += kb;
    }
    printf("all %.1f KB: %.2f us/KB\n", total_kb, total_us / total_kb);
    return 0;
}
