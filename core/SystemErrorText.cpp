/*
 * Turns errno values into Czech sentences by a linear search of one fixed table. The int overload
 * does the lookup and falls back to a sentence with the number; the error_code overload passes
 * generic and system codes to it and leaves other categories to their own message. The table is
 * constant and the functions keep no state between calls, so calls from several threads do not
 * affect each other.
 */
#include "SystemErrorText.h"

#include <cerrno>

namespace tarvik {

namespace {

// One row pairs an errno constant with its sentence; the texts are string literals, so the
// pointers stay valid for the whole run.
struct Text {
    int error;
    const char* text;
};

// The causes that file, socket, serial-port and process calls report; any other still gets a
// Czech sentence with its number below.
constexpr Text kTexts[] = {
    {EPERM, "operace není povolena"},
    {ENOENT, "soubor nebo složka neexistuje"},
    {ESRCH, "proces neexistuje"},
    {EINTR, "operace byla přerušena"},
    {EIO, "chyba čtení nebo zápisu na zařízení"},
    {ENXIO, "zařízení nebo adresa neexistuje"},
    {E2BIG, "seznam argumentů je příliš dlouhý"},
    {ENOEXEC, "soubor nejde spustit"},
    {EBADF, "soubor není otevřený"},
    {ECHILD, "podřízený proces neexistuje"},
    {EAGAIN, "prostředek je dočasně nedostupný"},
    {ENOMEM, "nedostatek paměti"},
    {EACCES, "přístup odepřen"},
    {EFAULT, "neplatná adresa v paměti"},
    {EBUSY, "zařízení nebo soubor se právě používá"},
    {EEXIST, "soubor už existuje"},
    {EXDEV, "mezi různými disky nejde přesouvat"},
    {ENODEV, "zařízení neexistuje"},
    {ENOTDIR, "část cesty není složka"},
    {EISDIR, "je to složka, ne soubor"},
    {EINVAL, "neplatná hodnota nebo název"},
    {ENFILE, "v systému je otevřeno příliš mnoho souborů"},
    {EMFILE, "program má otevřeno příliš mnoho souborů"},
    {ENOTTY, "zařízení tuto operaci neumí"},
    {ETXTBSY, "soubor se právě spouští"},
    {EFBIG, "soubor je příliš velký"},
    {ENOSPC, "na disku není místo"},
    {ESPIPE, "v souboru nejde přeskakovat"},
    {EROFS, "disk je jen pro čtení"},
    {EMLINK, "příliš mnoho odkazů"},
    {EPIPE, "druhá strana spojení už nepřijímá"},
    {EDOM, "hodnota je mimo rozsah"},
    {ERANGE, "výsledek je mimo rozsah"},
    {EDEADLK, "operace by uvázla"},
    {ENAMETOOLONG, "název souboru je příliš dlouhý"},
    {ENOLCK, "zámek není k dispozici"},
    {ENOSYS, "systém tuto funkci nemá"},
    {ENOTEMPTY, "složka není prázdná"},
    {ELOOP, "v cestě je příliš mnoho symbolických odkazů"},
    {ENODATA, "data nejsou k dispozici"},
    {EOVERFLOW, "hodnota je příliš velká"},
    {EILSEQ, "neplatný znak"},
    {EBADMSG, "poškozená data"},
    {EPROTO, "chyba protokolu"},
    {ENOTSOCK, "není to síťové spojení"},
    {EDESTADDRREQ, "chybí cílová adresa"},
    {EMSGSIZE, "zpráva je příliš dlouhá"},
    {EPROTOTYPE, "nevhodný protokol"},
    {ENOPROTOOPT, "protokol tuto volbu nemá"},
    {EPROTONOSUPPORT, "protokol není podporován"},
    {EOPNOTSUPP, "operace není podporována"},
    {EAFNOSUPPORT, "tento druh adresy není podporován"},
    {EADDRINUSE, "adresa se už používá"},
    {EADDRNOTAVAIL, "adresa není k dispozici"},
    {ENETDOWN, "síť je vypnutá"},
    {ENETUNREACH, "síť není dostupná"},
    {ENETRESET, "síť spojení zrušila"},
    {ECONNABORTED, "spojení bylo přerušeno"},
    {ECONNRESET, "druhá strana spojení zrušila"},
    {ENOBUFS, "nedostatek místa pro síťová data"},
    {EISCONN, "spojení už je navázané"},
    {ENOTCONN, "spojení není navázané"},
    {ETIMEDOUT, "vypršel čas na odpověď"},
    {ECONNREFUSED, "spojení odmítnuto"},
    {EHOSTDOWN, "počítač je vypnutý"},
    {EHOSTUNREACH, "počítač není dostupný"},
    {EALREADY, "operace už probíhá"},
    {EINPROGRESS, "operace právě probíhá"},
    {ESTALE, "soubor na síťovém disku už neplatí"},
    {EDQUOT, "místo na disku vyhrazené pro tebe je plné"},
    {ECANCELED, "operace byla zrušena"},
    {ENOMEDIUM, "v mechanice není médium"},
};

} // namespace

std::string systemErrorText(int error) {
    // The first matching row wins, so a second row for the same number would never be reached. On
    // Linux EWOULDBLOCK has the number of EAGAIN and ENOTSUP that of EOPNOTSUPP, so those rows
    // serve both names.
    for (const Text& entry : kTexts) {
        if (entry.error == error) {
            return entry.text;
        }
    }
    // Zero has no row either: systemErrorText(0) gives "systémová chyba č. 0", so the caller has
    // to rule out success first.
    return "systémová chyba č. " + std::to_string(error);
}

std::string systemErrorText(const std::error_code& error) {
    // Both categories carry errno numbers on Linux. In another category the same number can stand
    // for something else, and the table would then name a wrong cause.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    // The category's text is returned unchanged, so it need not be Czech.
    return error.message();
}

} // namespace tarvik
