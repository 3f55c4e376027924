// Job tracking while the server client is not linked: the server never answers.
#include "printpath/netsend/tracking.h"

bool tracking_register(const std::string&) { return false; }
bool tracking_registered() { return false; }
void tracking_check_printer(const TrackedPrinter&) {}
void tracking_register_job(const TrackedPrinter&, unsigned, const std::string&, const std::string&,
                           const std::string&) {}
void tracking_unregister() {}
