// Serves the test service on 127.0.0.1 for trying the application by hand: start it, then start
// the application with "-TarvikIDBaseURL <the printed address>".
#include "support/TarvikIDTestService.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::string email = argc > 1 ? argv[1] : "zak@skola.cz";
    const std::string password = argc > 2 ? argv[2] : "heslo";
    tarvik::test::TarvikIDTestService service(
        tarvik::test::TarvikIDTestService::Options{.https = false, .print = true});
    service.addAccount(email, password, "Zkušební účet");
    std::cout << "Testovací služba Tarvik ID běží na " << service.baseURL() << "\n"
              << "Účet: " << email << "\n"
              << "Spusť aplikaci s: -TarvikIDBaseURL " << service.baseURL() << std::endl;
    service.serveForever();
}
