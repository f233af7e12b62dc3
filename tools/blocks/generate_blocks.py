#!/usr/bin/env python3
"""Writes resources/blocks.json, the shipped block catalog, from the tables below.

This script is the source of the catalog: change a block here, run it, and commit both this file
and the regenerated resources/blocks.json. Never edit the JSON by hand. The output is
deterministic (same tables, same bytes).

    python3 tools/blocks/generate_blocks.py            # rewrite resources/blocks.json
    python3 tools/blocks/generate_blocks.py --check    # check the tables and the committed file

Things that boards and saved projects depend on and that must never change for an existing type:
  * the GUID: uuid5 over GUID_NAMESPACE and the type name, upper case in braces;
  * the function id (FID column of each table): the record code a compiled program carries;
  * the order of inputs, parameters and outputs (wires store pin positions);
  * the code layout: operand order, the header bits ("flag") that mark omitted operands and the
    layout defaults a board substitutes for them (derived from the pin defaults below, so a pin
    default of an existing type is frozen too).
New types get a new, unused function id; retired ids are never reused.

The full catalog check (every required type present, template pin positions, behaviour labels)
is tests/core/catalog/BlocksResourceTest.cpp over core/catalog/CatalogCheck.cpp; --check here
runs the structural rules that the tables alone decide.
"""

import json
import re
import sys
import uuid
from pathlib import Path

GUID_NAMESPACE = uuid.UUID("3f0c9a52-7b1e-4d6a-9c83-51e2d0a4b7f6")
OUTPUT = Path(__file__).resolve().parents[2] / "resources" / "blocks.json"

# Header bits of a block record. Bits 0-9 are the function id; bit 15 marks an omitted enable.
BIT14 = 0x4000
COUNT_BITS = [0x0400, 0x0800, 0x1000, 0x2000]  # bits 10-13: variable count or per-type flags
FLAG_BITS = COUNT_BITS + [BIT14]
ENABLE_BIT = 0x8000

# Low bytes written by the compiler itself: 0x58 flow jumps and the inline records.
INLINE_OWNERS = {0x4E: {"MCompare"}, 0x52: {"Set", "SetIdx", "IDemux", "LDemux", "FDemux"},
                 0x59: {"Copy"}, 0x58: set(), 0x00: set()}
# Deprecated switches are compiled into the ISwitch record, so they share its id on purpose.
SHARED_IDS = {"Switch2": "ISwitch", "Switch8": "ISwitch"}

# Header bits a type's own encoder uses besides the variable count, bit 14 and bit 15.
TYPE_HEADER_BITS = {
    "Timer": 0x0800 | 0x1000 | 0x2000,  # MODE and the inverted In
    "Div": BIT14,  # the remainder output is present
    "8xAI": BIT14,  # board pin words follow
    "CalibTransf": 0x3C00,  # point count
    "StoreIntData": 0x3C00, "StoreLongData": 0x3C00, "StoreFloatData": 0x3C00,  # output count
}

DT = {"bool": "Bool", "int": "Int", "long": "Long", "float": "Float", "any": "Int"}


# ---------------------------------------------------------------------------------------------
# Pin and block builders

def pin(kind, abbr, typ, name, help_text, default=None, variable=False, count=None):
    p = {"abbr": abbr, "kind": kind, "type": typ, "name": name, "help": help_text}
    if default is not None:
        p["default"] = default
    if variable:
        p["variable"] = True
    if count is not None:
        p["defaultCount"] = count
    return p


def I(abbr, typ, name, help_text, default="0"):
    return pin("input", abbr, typ, name, help_text, default)


def P(abbr, typ, name, help_text, default="0"):
    return pin("parameter", abbr, typ, name, help_text, default)


def O(abbr, typ, name, help_text):
    return pin("output", abbr, typ, name, help_text)


def IV(abbr, typ, name, help_text, count, default="0"):
    """A variable-size group of inputs: X stands for X0, X1, ..."""
    return pin("input", abbr, typ, name, help_text, default, True, count)


def PV(abbr, typ, name, help_text, count, default="0"):
    return pin("parameter", abbr, typ, name, help_text, default, True, count)


def OV(abbr, typ, name, help_text, count):
    return pin("output", abbr, typ, name, help_text, None, True, count)


def EN():
    return I("En", "bool", "Povolení", "Blok se provádí jen při 1.", "1")


def numbered(maker, stem, count, typ, name, help_text, start=0, **kw):
    return [maker(f"{stem}{i}", typ, f"{name} {i}", help_text, **kw)
            for i in range(start, start + count)]


class Generic:
    """A record that follows its layout; the layout is derived from the block's pins."""

    def __init__(self, fid, invertable=False, texts=None):
        self.fid, self.invertable, self.texts = fid, invertable, texts


class Special:
    """A record written by its type's own encoder: the layout pins are given and carry no
    omission flags."""

    def __init__(self, fid, pins, has_enable=True):
        self.fid, self.pins, self.has_enable = fid, pins, has_enable


def lp(io, dt, name, default=0, hidden=False):
    p = {"io": io, "dt": dt}
    if default:
        p["default"] = default
    p["name"] = name
    if hidden:
        p["hidden"] = True
    return p


def whole16(text):
    """The pin default as a 16-bit integer when it is a whole number in range, else None."""
    try:
        value = float(str(text).replace(",", "."))
    except ValueError:
        return None
    if value != int(value) or not -32768 <= int(value) <= 32767:
        return None
    return int(value)


def derive_layout(block, code):
    pins = block["pins"]
    inputs = [p for p in pins if p["kind"] == "input"]
    has_enable = bool(inputs) and inputs[0]["abbr"] == "En"
    data_inputs = inputs[1:] if has_enable else inputs
    has_var = any(p.get("variable") for p in data_inputs)
    reserved = TYPE_HEADER_BITS.get(block["type"], 0)
    if has_var:
        reserved |= 0x3C00 | BIT14
    if code.invertable or code.texts is not None:
        reserved |= BIT14
    # Deprecated switches are read back as ISwitch records, whose layout has no flags.
    free = [] if block["type"] in SHARED_IDS else [b for b in FLAG_BITS if not b & reserved]

    layout = []

    def operand(io, p):
        entry = {"io": io, "dt": DT[p["type"]]}
        value = whole16(p.get("default", "0"))
        if value is not None and free:
            entry["flag"] = free.pop(0)
        if value:
            entry["default"] = value
        entry["name"] = p["abbr"]
        return entry

    for p in data_inputs:
        if p.get("variable"):
            layout.append({"io": "var", "dt": DT[p["type"]], "name": p["abbr"]})
        else:
            layout.append(operand("in", p))
    for p in pins:
        if p["kind"] == "parameter":
            layout.append(operand("param", p))
    # A variable output group is one layout pin: outputs beyond the layout take its type.
    for p in pins:
        if p["kind"] == "output":
            layout.append({"io": "out", "dt": DT[p["type"]], "name": p["abbr"]})
    result = {"functionId": code.fid, "hasEnable": has_enable, "invertable": code.invertable,
              "pins": layout}
    if code.texts is not None:
        result["texts"] = code.texts
    return result


BLOCKS = []


def block(typ, title, description, category, pins, code=None, attributes=None, addon=None):
    entry = {"guid": "{" + str(uuid.uuid5(GUID_NAMESPACE, typ)).upper() + "}", "type": typ,
             "title": title, "description": description, "category": category}
    if addon:
        entry["addon"] = addon
    if attributes:
        entry["attributes"] = [list(a) for a in attributes]
    entry["pins"] = pins
    if isinstance(code, Generic):
        entry["code"] = derive_layout(entry, code)
    elif isinstance(code, Special):
        entry["code"] = {"functionId": code.fid, "hasEnable": code.has_enable,
                         "invertable": False, "pins": code.pins}
    BLOCKS.append(entry)


# ---------------------------------------------------------------------------------------------
# I/O of the board

IO = "I/O"
block("8xDI", "Digitální vstupy", "Čte až 16 digitálních vstupů desky; které piny, určuje maska.",
      IO, [EN()] + numbered(O, "DI", 8, "bool", "Vstup", "Stav digitálního vstupu desky."),
      Special(110, []), attributes=[("PIN_MASK", "$00FF")])
block("8xDO", "Digitální výstupy", "Nastavuje digitální výstupy desky; nepoužité piny lze skrýt.",
      IO, [EN()] + numbered(I, "DO", 8, "bool", "Výstup", "1 = výstup sepnutý."),
      Special(111, []), attributes=[("PIN_COUNT", "8")])
block("8xAI", "Analogové vstupy", "Čte analogové vstupy desky (Braxo 0…100, ESP32 a Uno 0…1023).",
      IO, [EN()] + numbered(O, "AI", 8, "int", "Analogový vstup", "Změřená hodnota kanálu."),
      Special(112, [lp("out", "Int", "")]))
block("8xPWM", "PWM výstupy", "Řídí střídu PWM výstupů 0…255 (jas LED, otáčky motoru).",
      IO, [EN()] + numbered(I, "AO", 8, "int", "PWM výstup", "Střída 0 (vypnuto) … 255 (naplno)."),
      Generic(113))
block("2xAO", "Analogové výstupy", "Nastaví napětí dvou analogových výstupů (DAC) 0…1023.",
      IO, [EN()] + numbered(I, "AO", 2, "int", "Analogový výstup", "Hodnota 0…1023."),
      Generic(114))
block("ReadAI", "Čtení analogového kanálu", "Přečte analogový vstup, jehož číslo je na vstupu Ch.",
      IO, [EN(), I("Ch", "int", "Kanál", "Číslo analogového kanálu."),
           O("Y", "int", "Hodnota", "Změřená hodnota.")], Generic(115))
block("LedBuiltin", "Vestavěná LED", "Rozsvítí LED, která je přímo na desce.",
      IO, [EN(), I("On", "bool", "Zapnout", "1 = LED svítí.")], Generic(116))

# ---------------------------------------------------------------------------------------------
# Logic

BOOL = "Bool"


def gate(typ, fid, title, description, result_help):
    block(typ, title, description, BOOL,
          [EN(), IV("X", "bool", "Vstup", "Logický vstup; lze ho negovat.", 2),
           O("Q", "bool", "Výsledek", result_help)], Generic(fid, invertable=True),
          attributes=[("INPUT_COUNT", "2")])


gate("And", 1, "Logický součin (AND)", "Výstup je 1, jen když jsou všechny vstupy 1.",
     "1, když jsou všechny vstupy 1.")
gate("Or", 2, "Logický součet (OR)", "Výstup je 1, když je aspoň jeden vstup 1.",
     "1, když je aspoň jeden vstup 1.")
gate("Xor", 3, "Výlučný součet (XOR)", "Výstup je 1, když je 1 lichý počet vstupů.",
     "1 při lichém počtu jedniček.")
block("Not", "Negace (NOT)", "Obrátí logickou hodnotu: z 0 udělá 1 a z 1 udělá 0.", BOOL,
      [EN(), I("X", "bool", "Vstup", "Logický vstup."),
       O("Q", "bool", "Výsledek", "Opak vstupu.")], Generic(4))
block("Yes", "Propojka", "Předá každý vstup beze změny na výstup se stejným číslem.", BOOL,
      [IV("X", "any", "Vstup", "Hodnota libovolného typu.", 1),
       OV("Y", "any", "Výstup", "Kopie vstupu se stejným číslem.", 1)])
block("Copy", "Kopie hodnot", "Zkopíruje hodnoty vstupů na výstupy (vstup k → výstup k).", BOOL,
      [EN(), IV("X", "any", "Vstup", "Hodnota libovolného typu.", 1),
       OV("Y", "any", "Výstup", "Kopie vstupu se stejným číslem.", 1)],
      Special(0x59, [lp("var", "Long", "X")]))
block("RS", "Klopný obvod RS", "Paměť: S nastaví výstup na 1, R ho vynuluje.", BOOL,
      [EN(), I("S", "bool", "Nastavit", "1 = výstup Q na 1."),
       I("R", "bool", "Nulovat", "1 = výstup Q na 0."),
       O("Q", "bool", "Stav", "Zapamatovaný stav.")], Generic(5, invertable=True),
      attributes=[("PRIORITY_R", "False")])

# ---------------------------------------------------------------------------------------------
# Integer, long and float arithmetic

MATH = "Main/Math"
CONV = "Main/Conversion"
T_NAME = {"int": "Int", "long": "Long", "float": "Float"}


def fold(typ, fid, typ_pin, title, description, in_help, out_help, out_name):
    block(typ, title, description, MATH,
          [EN(), IV("X", typ_pin, "Operand", in_help, 2),
           O("Y", typ_pin, out_name, out_help)], Generic(fid),
          attributes=[("INPUT_COUNT", "2")])


def unary(typ, fid, typ_pin, title, description, out_help):
    block(typ, title, description, MATH,
          [EN(), I("X", typ_pin, "Vstup", "Číslo, se kterým blok počítá."),
           O("Y", typ_pin, "Výsledek", out_help)], Generic(fid))


for prefix, typ_pin, base, width in (("I", "int", 10, "16"), ("L", "long", 31, "32")):
    tn = T_NAME[typ_pin]
    fold(prefix + "Add", base, typ_pin, f"Sčítání ({tn})", f"Sečte všechny vstupy ({width} bitů).",
         "Sčítanec.", "Součet vstupů.", "Součet")
    fold(prefix + "Sub", base + 1, typ_pin, f"Odčítání ({tn})",
         "Od prvního vstupu odečte všechny další.", "X0 je menšenec, další vstupy menšitelé.",
         "Rozdíl.", "Rozdíl")
    fold(prefix + "And", base + 2, typ_pin, f"Bitový součin ({tn})",
         "Bitový AND všech vstupů (maskování bitů).", "Číslo nebo maska.",
         "Bity, které jsou 1 ve všech vstupech.", "Výsledek")
    fold(prefix + "Or", base + 3, typ_pin, f"Bitový součet ({tn})", "Bitový OR všech vstupů.",
         "Číslo nebo maska.", "Bity, které jsou 1 aspoň v jednom vstupu.", "Výsledek")
    fold(prefix + "Xor", base + 4, typ_pin, f"Bitový výlučný součet ({tn})",
         "Bitový XOR všech vstupů.", "Číslo nebo maska.", "Bity s lichým počtem jedniček.",
         "Výsledek")
    unary(prefix + "Not", base + 5, typ_pin, f"Bitová negace ({tn})", "Obrátí všechny bity čísla.",
          "Číslo s obrácenými bity.")
    unary(prefix + "Neg", base + 6, typ_pin, f"Změna znaménka ({tn})", "Vynásobí číslo −1.",
          "Číslo s opačným znaménkem.")
    unary(prefix + "Inc", base + 7, typ_pin, f"Přičtení jedničky ({tn})", "Vstup zvětšený o 1.",
          "Vstup + 1.")
    unary(prefix + "Abs", base + 8, typ_pin, f"Absolutní hodnota ({tn})",
          "Kladná velikost čísla (záporné otočí).", "Velikost čísla bez znaménka.")

block("IMul", "Násobení (Int)", "Vynásobí dvě čísla Int; součin je Long, nepřeteče.", MATH,
      [EN(), I("A", "int", "Činitel A", "První činitel."), I("B", "int", "Činitel B",
                                                            "Druhý činitel.", "1"),
       O("Y", "long", "Součin", "A · B jako Long.")], Generic(19))
block("Div", "Dělení se zbytkem", "Celočíselné dělení A / B; zbytek je na výstupu Mod.", MATH,
      [EN(), I("A", "long", "Dělenec", "Číslo, které se dělí."),
       I("B", "int", "Dělitel", "Číslo, kterým se dělí (0 = chyba).", "1"),
       O("Y", "long", "Podíl", "Celá část podílu (zaokrouhlená k nule)."),
       O("Mod", "long", "Zbytek", "Zbytek po dělení; má znaménko dělence.")], Generic(20))
for typ, fid, typ_pin in (("ILimiter", 21, "int"), ("LLimiter", 22, "long")):
    block(typ, f"Omezení rozsahu ({T_NAME[typ_pin]})", "Udrží hodnotu mezi Min a Max.", MATH,
          [EN(), I("X", typ_pin, "Vstup", "Omezovaná hodnota."),
           I("Max", typ_pin, "Maximum", "Horní mez.", "100"),
           I("Min", typ_pin, "Minimum", "Dolní mez."),
           O("Y", typ_pin, "Výsledek", "X omezené na Min…Max.")], Generic(fid))
block("Int2Bits", "Rozklad na bity", "Rozloží číslo Int na jednotlivé bity B0…B15.", CONV,
      [I("X", "int", "Číslo", "Číslo Int z výstupu jiného bloku (musí být propojené)."),
       OV("B", "bool", "Bit", "Bit čísla; B0 je nejnižší.", 16)])
block("Bits2Int", "Složení z bitů", "Složí číslo Int z bitů B0…B15 (B0 je nejnižší).", CONV,
      [EN(), IV("B", "bool", "Bit", "Bit výsledku; lze ho negovat.", 8),
       O("Y", "int", "Číslo", "Složené číslo.")], Generic(23, invertable=True),
      attributes=[("INPUT_COUNT", "8")])

block("Shl", "Posun vlevo", "Posune bity čísla X o B míst doleva (násobení 2^B).", MATH,
      [EN(), I("X", "long", "Číslo", "Posouvané číslo."),
       I("B", "int", "Počet míst", "O kolik bitů posunout (0…31).", "1"),
       O("Y", "long", "Výsledek", "Posunuté číslo.")], Generic(40))
block("Sar", "Posun vpravo", "Posune bity čísla X o B míst doprava se znaménkem (dělení 2^B).",
      MATH, [EN(), I("X", "long", "Číslo", "Posouvané číslo."),
             I("B", "int", "Počet míst", "O kolik bitů posunout (0…31).", "1"),
             O("Y", "long", "Výsledek", "Posunuté číslo.")], Generic(41))
block("Ext", "Výběr bitového pole", "Vybere z čísla X Len bitů od bitu B.", MATH,
      [EN(), I("X", "long", "Číslo", "Zdrojové číslo."),
       I("B", "int", "Pozice", "Číslo nejnižšího vybraného bitu."),
       I("Len", "int", "Šířka", "Počet vybraných bitů (1…32).", "1"),
       O("Y", "long", "Pole", "Vybrané bity posunuté dolů.")], Generic(42))
block("Ins", "Vložení bitového pole", "Vloží do čísla X nejnižší bity V na pozici B.", MATH,
      [EN(), I("X", "long", "Číslo", "Číslo, do kterého se vkládá."),
       I("V", "long", "Hodnota", "Vkládané bity."),
       I("B", "int", "Pozice", "Číslo nejnižšího přepsaného bitu."),
       I("Len", "int", "Šířka", "Počet přepsaných bitů (1…32).", "1"),
       O("Y", "long", "Výsledek", "X s přepsanými bity.")], Generic(43))

fold("FAdd", 50, "float", "Sčítání (Float)", "Sečte všechny vstupy v plovoucí čárce.",
     "Sčítanec.", "Součet vstupů.", "Součet")
fold("FSub", 51, "float", "Odčítání (Float)", "Od prvního vstupu odečte všechny další.",
     "X0 je menšenec, další vstupy menšitelé.", "Rozdíl.", "Rozdíl")
fold("FMul", 52, "float", "Násobení (Float)", "Vynásobí všechny vstupy.", "Činitel.",
     "Součin vstupů.", "Součin")
fold("FDiv", 53, "float", "Dělení (Float)", "První vstup vydělí všemi dalšími.",
     "X0 je dělenec, další vstupy dělitelé.", "Podíl (dělení nulou dá nekonečno).", "Podíl")
unary("FAbs", 54, "float", "Absolutní hodnota (Float)", "Kladná velikost čísla.",
      "Velikost čísla bez znaménka.")
unary("FNeg", 55, "float", "Změna znaménka (Float)", "Vynásobí číslo −1.",
      "Číslo s opačným znaménkem.")
for typ, fid, title, description, x_help, k_help in (
        ("FSin", 56, "Sinus", "Y = sin(X · K); s K = 0,01745 je X ve stupních.",
         "Úhel.", "Násobitel úhlu (1 = radiány)."),
        ("FCos", 57, "Kosinus", "Y = cos(X · K); s K = 0,01745 je X ve stupních.",
         "Úhel.", "Násobitel úhlu (1 = radiány)."),
        ("FASin", 58, "Arkus sinus", "Y = asin(X) · K; s K = 57,296 vyjde úhel ve stupních.",
         "Hodnota −1…1.", "Násobitel výsledku (1 = radiány)."),
        ("FACos", 59, "Arkus kosinus", "Y = acos(X) · K; s K = 57,296 vyjde úhel ve stupních.",
         "Hodnota −1…1.", "Násobitel výsledku (1 = radiány)."),
        ("FSqrt", 60, "Odmocnina", "Y = √X · K; záporné X je chyba.",
         "Odmocňované číslo (≥ 0).", "Násobitel výsledku.")):
    block(typ, title, description, MATH,
          [EN(), I("X", "float", "Vstup", x_help), I("K", "float", "Násobitel", k_help, "1.0"),
           O("Y", "float", "Výsledek", "Vypočtená hodnota.")], Generic(fid))
block("FMod", "Zbytek po dělení (Float)", "Zbytek po dělení A / B; má znaménko A.", MATH,
      [EN(), I("A", "float", "Dělenec", "Číslo, které se dělí."),
       I("B", "float", "Dělitel", "Číslo, kterým se dělí (nesmí být 0).", "1.0"),
       O("Y", "float", "Zbytek", "Zbytek po dělení.")], Generic(61))

# ---------------------------------------------------------------------------------------------
# Comparators

CMP = "Main/Comparators"
for typ, fid, typ_pin, title in (("Comparator", 64, "int", "Porovnání (Int)"),
                                 ("LComparator", 65, "long", "Porovnání (Long)")):
    block(typ, title, "Porovná A a B: je A větší, rovno, nebo menší než B?", CMP,
          [EN(), I("A", typ_pin, "A", "První porovnávané číslo."),
           I("B", typ_pin, "B", "Druhé porovnávané číslo."),
           O("AGtB", "bool", "A > B", "1, když je A větší než B."),
           O("AEqB", "bool", "A = B", "1, když se A rovná B."),
           O("ALtB", "bool", "A < B", "1, když je A menší než B.")], Generic(fid))
block("HystComparator", "Porovnání s hysterezí",
      "Porovná A s B s pásmem ±HalfHyst, aby výstup nekmital.", CMP,
      [EN(), I("A", "int", "A", "Měřená hodnota."), I("B", "int", "B", "Žádaná hodnota."),
       I("HalfHyst", "int", "Polovina hystereze", "Šířka pásma na každou stranu od B.", "1"),
       O("AGtB", "bool", "Nad pásmem", "A překročilo B + HalfHyst."),
       O("AEqB", "bool", "V pásmu", "A je v pásmu kolem B."),
       O("ALtB", "bool", "Pod pásmem", "A kleslo pod B − HalfHyst.")], Generic(66))
block("InRange", "Test rozsahu", "1, když platí L ≤ X < H (při L > H je rozsah přes konec).", CMP,
      [EN(), I("X", "long", "Vstup", "Testovaná hodnota."),
       I("L", "int", "Dolní mez", "Nejmenší hodnota v rozsahu."),
       I("H", "int", "Horní mez", "První hodnota nad rozsahem.", "100"),
       O("Q", "bool", "V rozsahu", "1, když je X v rozsahu.")], Generic(67))
block("MCompare", "Vícenásobné porovnání",
      "Najde první parametr rovný X a vrátí jeho pořadí (od 1), jinak 0.", CMP,
      [EN(), I("X", "any", "Vstup", "Hledaná hodnota."),
       PV("C", "any", "Hodnota", "Porovnávaná hodnota; C1 je první.", 4),
       O("N", "int", "Pořadí", "Číslo shodného parametru, 0 = žádná shoda.")],
      Special(0x4E, [lp("in", "Long", "X"), lp("param", "Long", "C"), lp("out", "Int", "N")]),
      attributes=[("INPUT_COUNT", "4")])

# ---------------------------------------------------------------------------------------------
# Timers and counters

TIM = "Main/Timers"
block("Timer", "Časovač", "Zpožděné zapnutí nebo pulz; čas je v počtu cyklů vlákna.", TIM,
      [EN(), I("In", "bool", "Spouštění", "Vstup časovače; lze ho negovat."),
       I("Rst", "bool", "Nulování", "1 = časovač se vynuluje."),
       I("Dly", "int", "Zpoždění", "Doba v cyklech vlákna.", "10"),
       O("Cnt", "int", "Odpočet", "Kolik cyklů už uběhlo."),
       O("Q", "bool", "Výstup", "Výstup časovače podle režimu MODE.")], Generic(70),
      attributes=[("MODE", "0")])
block("PulseGen", "Generátor pulzů", "Dokud je Act = 1, střídá TOn cyklů 1 a TOff cyklů 0.", TIM,
      [EN(), I("Act", "bool", "Běh", "1 = generátor běží, 0 = stojí a nuluje se."),
       I("TOn", "int", "Doba 1", "Kolik cyklů je výstup 1.", "7"),
       I("TOff", "int", "Doba 0", "Kolik cyklů je výstup 0.", "7"),
       O("Cnt", "int", "Fáze", "Pořadí cyklu v periodě."),
       O("Out", "bool", "Pulzy", "Pravidelné pulzy.")], Generic(71))
block("SinglePulse", "Jeden pulz", "Náběžná hrana Tr vyrobí jeden pulz délky TOn cyklů.", TIM,
      [EN(), I("Tr", "bool", "Spouštění", "Náběžná hrana (0→1) spustí pulz."),
       I("TOn", "int", "Délka", "Délka pulzu v cyklech vlákna.", "1"),
       O("Cnt", "int", "Odpočet", "Cyklus pulzu, 0 = klid."),
       O("Out", "bool", "Pulz", "1 po dobu pulzu.")], Generic(72))
block("DelayFilter", "Filtr zákmitů", "Výstup sepne, až je In = 1 po Dly cyklů za sebou.", TIM,
      [EN(), I("In", "bool", "Vstup", "Filtrovaný signál."),
       I("Dly", "int", "Zpoždění", "Kolik cyklů musí In vydržet.", "3"),
       O("Cnt", "int", "Zbývá", "Kolik cyklů ještě zbývá."),
       O("Q", "bool", "Výstup", "Vyfiltrovaný signál.")], Generic(73))
block("PulseLen", "Délka pulzu", "Měří, kolik cyklů trvá pulz na vstupu In.", TIM,
      [EN(), I("In", "bool", "Vstup", "Měřený signál."),
       O("Len", "int", "Délka", "Délka posledního pulzu v cyklech.")], Generic(74))
block("Counter", "Čítač", "Každá náběžná hrana Tr přičte St; Rst čítač vynuluje.", TIM,
      [EN(), I("Tr", "bool", "Čítání", "Náběžná hrana (0→1) přičte krok."),
       I("St", "int", "Krok", "O kolik se čítá (záporně dolů).", "1"),
       I("Rst", "bool", "Nulování", "1 = čítač na 0."),
       O("Cnt", "int", "Stav", "Načtená hodnota.")], Generic(75))
block("AdvCounter", "Čítač s mezemi", "Čítač s přednastavením a omezením na Min…Max.", TIM,
      [EN(), I("Tr", "bool", "Čítání", "Náběžná hrana (0→1) přičte krok."),
       I("St", "int", "Krok", "O kolik se čítá (záporně dolů).", "1"),
       I("Rst", "bool", "Nulování", "1 = čítač na 0."),
       I("Pres", "bool", "Přednastavit", "1 = čítač na hodnotu PV."),
       I("PV", "int", "Přednastavená hodnota", "Hodnota pro Pres."),
       I("Max", "int", "Maximum", "Horní mez.", "100"),
       I("Min", "int", "Minimum", "Dolní mez."),
       I("EnH", "bool", "Omezit nahoře", "1 = čítač se zastaví na Max."),
       I("EnL", "bool", "Omezit dole", "1 = čítač se zastaví na Min."),
       O("Cnt", "int", "Stav", "Načtená hodnota."),
       O("GeMax", "bool", "Na maximu", "1, když stav dosáhl Max."),
       O("LeMin", "bool", "Na minimu", "1, když stav klesl na Min.")], Generic(76))

# ---------------------------------------------------------------------------------------------
# Switches, demultiplexers, set and move

SW = "Main/Switches"
block("ISwitch", "Přepínač (Int)", "Podle Sw pošle na výstup jeden ze vstupů X0…Xn.", SW,
      [EN(), I("Sw", "int", "Volba", "Číslo vybraného vstupu (0 = X0)."),
       IV("X", "int", "Hodnota", "Hodnota k výběru.", 2),
       O("Y", "int", "Výstup", "Vybraná hodnota.")], Generic(30),
      attributes=[("INPUT_COUNT", "2")])
for typ, fid, typ_pin in (("LSwitch", 80, "long"), ("FSwitch", 81, "float")):
    block(typ, f"Přepínač ({T_NAME[typ_pin]})", "Podle Sw pošle na výstup jeden ze vstupů X0…Xn.",
          SW, [EN(), I("Sw", "int", "Volba", "Číslo vybraného vstupu (0 = X0)."),
               IV("X", typ_pin, "Hodnota", "Hodnota k výběru.", 2),
               O("Y", typ_pin, "Výstup", "Vybraná hodnota.")], Generic(fid),
          attributes=[("INPUT_COUNT", "2")])
block("Switch2", "Přepínač 2 (zastaralý)", "Zastaralý blok, nahraďte ho blokem ISwitch.", SW,
      [EN(), I("Sw", "bool", "Volba", "0 = X0, 1 = X1."),
       I("X0", "int", "Hodnota 0", "Hodnota při Sw = 0."),
       I("X1", "int", "Hodnota 1", "Hodnota při Sw = 1."),
       O("Y", "int", "Výstup", "Vybraná hodnota.")], Generic(30))
block("Switch8", "Přepínač 8 (zastaralý)", "Zastaralý blok, nahraďte ho blokem ISwitch.", SW,
      [EN(), I("Sw", "int", "Volba", "Číslo vybraného vstupu 0…7.")]
      + numbered(I, "X", 8, "int", "Hodnota", "Hodnota k výběru.")
      + [O("Y", "int", "Výstup", "Vybraná hodnota.")], Generic(30))
for typ, typ_pin in (("IDemux", "int"), ("LDemux", "long"), ("FDemux", "float")):
    block(typ, f"Demultiplexer ({T_NAME[typ_pin]})", "Pošle X na výstup číslo Idx; ostatní drží.",
          SW, [EN(), I("Idx", "int", "Index", "Číslo výstupu (0 = Y0)."),
               I("X", typ_pin, "Hodnota", "Posílaná hodnota."),
               OV("Y", typ_pin, "Výstup", "Výstup vybraný indexem.", 4)],
          Special(0x52, [lp("in", "Int", "Idx"), lp("in", DT[typ_pin], "X")]),
          attributes=[("INPUT_COUNT", "4")])
# Set and SetIdx start without INPUT_COUNT: the compiler then counts the placed target pins,
# which stays right when targets are added later.
block("Set", "Zápis do proměnných", "Zapíše hodnotu X do všech proměnných v parametrech P.", SW,
      [EN(), I("X", "any", "Hodnota", "Zapisovaná hodnota."),
       PV("P", "any", "Cíl", "Proměnná nebo výstup, kam se zapíše.", 1)],
      Special(0x52, [lp("in", "Long", "X"), lp("param", "Long", "P")]))
block("SetIdx", "Zápis podle indexu", "Zapíše X jen do proměnné P číslo Idx.", SW,
      [EN(), I("Idx", "int", "Index", "Číslo cílového parametru (0 = P0)."),
       I("X", "any", "Hodnota", "Zapisovaná hodnota."),
       PV("P", "any", "Cíl", "Proměnná nebo výstup, kam se zapíše.", 2)],
      Special(0x52, [lp("in", "Int", "Idx"), lp("in", "Long", "X"), lp("param", "Long", "P")]))
block("Move", "Přesun při hraně", "Při náběžné hraně Tr zkopíruje X na výstup a drží ho.", SW,
      [EN(), I("Tr", "bool", "Spouštění", "Náběžná hrana (0→1) zkopíruje X."),
       I("X", "int", "Hodnota", "Kopírovaná hodnota."),
       O("Y", "int", "Výstup", "Naposledy zkopírovaná hodnota.")], Generic(83))
block("Trigger", "Detektor změny", "Na jeden cyklus dá 1, když se X změní.", SW,
      [EN(), I("X", "int", "Vstup", "Sledovaná hodnota."),
       O("Q", "bool", "Změna", "1 v cyklu, kdy se X změnilo.")], Generic(84))

# ---------------------------------------------------------------------------------------------
# Variables and page display

VARS = "Main/Vars"
VIS = "Main/Visual"
VAR_ATTRS = [("SimulMode", "0"), ("LowValue", "0"), ("HighValue", "1")]
for typ, typ_pin, title in (("BoolVar", "bool", "Proměnná Bool"), ("IntVar", "int", "Proměnná Int"),
                            ("LongVar", "long", "Proměnná Long"),
                            ("FloatVar", "float", "Proměnná Float")):
    block(typ, title, "Hodnota, kterou nastavuje uživatel (simulace, HMI) nebo blok Set.", VARS,
          [O("Y", typ_pin, "Hodnota", "Aktuální hodnota proměnné.")], attributes=VAR_ATTRS)
block("Value", "Zobrazení hodnoty", "Ukáže hodnotu na listu (jen v počítači).", VIS,
      [I("X", "any", "Hodnota", "Zobrazovaná hodnota.")],
      attributes=[("STYLE", "0"), ("WIDTH", "80"), ("FONT_SIZE", "14"), ("BIT_COUNT", "8")])
block("Segment", "Sedmisegmentovka", "Jedna číslice ze sedmi segmentů a tečky na listu.", VIS,
      [I(s, "bool", f"Segment {s}", "1 = segment svítí.") for s in "ABCDEFG"]
      + [I("H", "bool", "Tečka", "1 = desetinná tečka svítí.")])
block("Terminal", "Terminál", "Koncový bod listu: ukáže připojenou hodnotu.", VIS,
      [I("X", "any", "Hodnota", "Zobrazovaná hodnota.")])
block("Results", "Výsledky", "Seznam výsledků; každý parametr musí být propojený.", VIS,
      [PV("R", "any", "Výsledek", "Sledovaná hodnota (jméno v PIN_NAME).", 1)])

# ---------------------------------------------------------------------------------------------
# Execution: flow control, calendar and system

EXE = "Main/Execution"
block("If", "Když", "Bloky až po Else nebo EndIf se provedou, jen když je En = 1.", EXE,
      [I("En", "bool", "Podmínka", "1 = větev se provede.", "1")])
block("Else", "Jinak", "Bloky až po EndIf se provedou, když podmínka If neplatila.", EXE, [])
block("EndIf", "Konec podmínky", "Ukončí větvení If / Else.", EXE, [])
block("Switch", "Větvení podle hodnoty", "Provede větev Case, jejíž hodnoty obsahují Sw.", EXE,
      [EN(), I("Sw", "int", "Hodnota", "Podle ní se vybere větev Case.")])
block("Case", "Větev", "Větev bloku Switch pro hodnoty ve VALUE (např. 1, 3..5).", EXE, [])
block("Default", "Ostatní případy", "Větev Switch, když žádná Case nesedí.", EXE, [])
block("EndSwitch", "Konec větvení", "Ukončí větvení Switch.", EXE, [])

block("DateTime", "Datum a čas", "Čte hodiny reálného času: dny od roku 1980, hodiny, minuty…",
      EXE, [EN(), I("Offs", "int", "Posun", "Posun času v sekundách."),
            O("D", "long", "Den", "Počet dní od 1. 1. 1980."),
            O("H", "int", "Hodina", "Hodina 0…23."), O("M", "int", "Minuta", "Minuta 0…59."),
            O("S", "int", "Sekunda", "Sekunda 0…59."),
            O("DOW", "int", "Den v týdnu", "0 = pondělí … 6 = neděle."),
            O("SOD", "long", "Sekunda dne", "Sekund od půlnoci.")],
      Special(100, [lp("in", "Int", "Offs"), lp("out", "Long", "D"), lp("out", "Int", "H"),
                    lp("out", "Int", "M"), lp("out", "Int", "S"), lp("out", "Int", "DOW"),
                    lp("out", "Long", "SOD")]))
block("DecodeDate", "Rozklad data", "Z počtu dní od 1. 1. 1980 udělá den, měsíc a rok.", EXE,
      [EN(), I("Date", "long", "Datum", "Počet dní od 1. 1. 1980."),
       O("Day", "int", "Den", "Den v měsíci."), O("Mon", "int", "Měsíc", "Měsíc 1…12."),
       O("Year", "int", "Rok", "Rok, např. 2024."),
       O("MD", "int", "Měsíc a den", "Měsíc · 100 + den (např. 1224).")], Generic(101))
block("EncodeDate", "Složení data", "Z dne, měsíce a roku spočítá dny od 1. 1. 1980.", EXE,
      [EN(), I("Day", "int", "Den", "Den v měsíci.", "1"),
       I("Mon", "int", "Měsíc", "Měsíc 1…12.", "1"),
       I("Year", "int", "Rok", "Rok 1…9999.", "1980"),
       O("Date", "long", "Datum", "Dny od 1. 1. 1980.")], Generic(102))
block("SystemCmd", "Systémový příkaz", "Pošle desce systémový příkaz Cmd s parametry Par1, Par2.",
      EXE, [EN(), I("Cmd", "int", "Příkaz", "Číslo příkazu (např. 0x302 = směr pinů)."),
            P("Par1", "long", "Parametr 1", "První parametr příkazu."),
            P("Par2", "long", "Parametr 2", "Druhý parametr příkazu."),
            O("Y", "long", "Výsledek", "Odpověď příkazu.")], Generic(103))
block("WeekProgram", "Týdenní program", "Teplota podle týdenního rozvrhu uloženého v EEPROM.",
      EXE, [EN(), I("DOW", "int", "Den v týdnu", "0 = pondělí … 6 = neděle."),
            I("H", "int", "Hodina", "Hodina 0…23."), I("M", "int", "Minuta", "Minuta 0…59."),
            O("T", "int", "Teplota", "Žádaná teplota v desetinách °C.")],
      Special(104, [lp("in", "Int", "DOW"), lp("in", "Int", "H"), lp("in", "Int", "M"),
                    lp("out", "Int", "T")]))

# ---------------------------------------------------------------------------------------------
# Process blocks: filters, calibration, heating

FIL = "Main/Filters"
HEAT = "Thermostat"
block("Ramp", "Rampa", "Výstup se blíží k X nejvýš o SU nahoru a SD dolů za cyklus.", FIL,
      [EN(), I("X", "int", "Cíl", "Hodnota, ke které se výstup blíží."),
       I("SU", "int", "Krok nahoru", "Největší přírůstek za cyklus.", "1"),
       I("SD", "int", "Krok dolů", "Největší úbytek za cyklus.", "1"),
       O("Y", "int", "Výstup", "Plynule se měnící hodnota.")], Generic(90))
block("Filter", "Filtr (dolní propust)", "Vyhladí signál; větší T = pomalejší a hladší.", FIL,
      [EN(), I("X", "int", "Vstup", "Filtrovaný signál."),
       I("T", "int", "Časová konstanta", "V cyklech vlákna (nesmí být 0).", "10"),
       O("Y", "int", "Výstup", "Vyhlazený signál.")], Generic(91))
block("Mean", "Klouzavý průměr", "Při Tr = 1 uloží vzorek X a vrací průměr posledních vzorků.", FIL,
      [EN(), I("Tr", "bool", "Vzorkování", "1 = v tomto cyklu uložit vzorek."),
       I("X", "int", "Vstup", "Vzorkovaná hodnota."),
       P("Cnt", "int", "Počet vzorků", "Z kolika vzorků je průměr.", "12"),
       O("Y", "int", "Průměr", "Průměr uložených vzorků.")],
      Special(92, [lp("in", "Bool", "Tr"), lp("in", "Int", "X"),
                   lp("param", "Int", "Cnt", default=12), lp("out", "Int", "Y")]),
      attributes=[("BUFFER_LENGTH", "12")])
block("CalibTransf", "Kalibrace", "Převede X lomenou čarou přes body [X0,Y0], [X1,Y1]… (X klesají).",
      FIL, [EN(), I("X", "int", "Vstup", "Surová hodnota."),
             PV("X", "int", "Bod X", "Souřadnice X bodu; zadávejte sestupně.", 3),
             PV("Y", "int", "Bod Y", "Výsledek v bodě se stejným číslem.", 3),
             O("Y", "int", "Výstup", "Kalibrovaná hodnota.")],
      Special(93, [lp("in", "Int", "X"), lp("param", "Int", "X"), lp("out", "Int", "Y")]),
      attributes=[("POINT_COUNT", "3")])
block("Equitherm", "Ekvitermní křivka", "Teplota topné vody podle venkovní teploty (přímka A–B).",
      HEAT, [EN(), I("OT", "int", "Venkovní teplota", "Měřená venkovní teplota."),
             I("AX", "int", "Bod A – venku", "Venkovní teplota bodu A.", "-15"),
             I("AY", "int", "Bod A – voda", "Teplota vody v bodě A.", "75"),
             I("BX", "int", "Bod B – venku", "Venkovní teplota bodu B.", "15"),
             I("BY", "int", "Bod B – voda", "Teplota vody v bodě B.", "35"),
             O("Y", "int", "Teplota vody", "Žádaná teplota topné vody.")], Generic(94))
block("Valve", "Ventil", "Poloha ventilu: Op otevírá, Cl zavírá o krok St za cyklus.", HEAT,
      [EN(), I("Op", "bool", "Otevírat", "1 = poloha roste o St."),
       I("Cl", "bool", "Zavírat", "1 = poloha klesá o St."),
       I("St", "int", "Krok", "Změna polohy za cyklus.", "1"),
       I("Max", "int", "Maximum", "Úplně otevřeno.", "100"),
       I("Min", "int", "Minimum", "Úplně zavřeno."),
       O("Pos", "int", "Poloha", "Vypočtená poloha ventilu.")], Generic(95))
block("WaterRegulator", "Tříbodový regulátor", "Přidává, drží nebo ubírá podle T a ReqT.", HEAT,
      [EN(), I("T", "int", "Teplota", "Měřená teplota."),
       I("ReqT", "int", "Žádaná teplota", "Požadovaná teplota."),
       I("InsensBand", "int", "Necitlivost", "Pásmo kolem ReqT, kde se nic nedělá.", "2"),
       I("HalfHyst", "int", "Polovina hystereze", "Šířka přepínacího pásma.", "1"),
       I("Cooling", "bool", "Chlazení", "1 = režim chlazení (výstupy se prohodí)."),
       O("Up", "bool", "Přidat", "Topit (při chlazení ubírat)."),
       O("Down", "bool", "Ubrat", "Ubírat (při chlazení chladit).")], Generic(96))

# ---------------------------------------------------------------------------------------------
# Own-firmware devices: sensors, displays, actuators, I2C bus

SEN = "Tarvik/Senzory"
DISP = "Tarvik/Displeje"
ACT = "Tarvik/Akční členy"
BUS = "Tarvik/Sběrnice"
OK_OUT = O("OK", "bool", "V pořádku", "1 = zařízení odpovídá.")
block("DS18B20", "Teploměr DS18B20", "Digitální teploměr na sběrnici 1-Wire.", SEN,
      [EN(), P("Pin", "int", "Pin", "Pin desky, na kterém je čidlo.", "2"),
       P("Idx", "int", "Pořadí", "Pořadí čidla na sběrnici (0 = první)."),
       O("T", "int", "Teplota", "Teplota v desetinách °C (215 = 21,5 °C)."), OK_OUT],
      Generic(120))
block("DHT22", "Vlhkoměr DHT22", "Čidlo teploty a vlhkosti vzduchu.", SEN,
      [EN(), P("Pin", "int", "Pin", "Pin desky, na kterém je čidlo.", "2"),
       O("T", "int", "Teplota", "Teplota v desetinách °C."),
       O("H", "int", "Vlhkost", "Relativní vlhkost v desetinách %."),
       O("St", "bool", "Stav", "1 = čtení se povedlo.")], Generic(121))
block("Distance", "Ultrazvukový dálkoměr", "Měří vzdálenost čidlem HC-SR04.", SEN,
      [EN(), P("Trig", "int", "Pin Trig", "Pin, který vysílá pulz.", "3"),
       P("Echo", "int", "Pin Echo", "Pin, který přijímá ozvěnu.", "4"),
       O("D", "int", "Vzdálenost", "Vzdálenost v cm."),
       O("OK", "bool", "V pořádku", "1 = ozvěna přišla.")], Generic(122))
block("Encoder", "Rotační enkodér", "Počítá kroky otočného enkodéru (piny A a B).", SEN,
      [EN(), I("Rst", "bool", "Nulování", "1 = poloha na 0."),
       P("PinA", "int", "Pin A", "Pin kanálu A.", "2"),
       P("PinB", "int", "Pin B", "Pin kanálu B.", "3"),
       O("Pos", "int", "Poloha", "Kroky od posledního nulování."),
       O("Dir", "int", "Směr", "1 vpřed, −1 vzad, 0 stojí.")], Generic(123))
block("Servo", "Servo", "Natočí modelářské servo na úhel 0…180°.", ACT,
      [EN(), I("A", "int", "Úhel", "Úhel natočení 0…180°.", "90"),
       P("Pin", "int", "Pin", "Pin, na kterém je servo.", "3")], Generic(124))
block("Tone", "Tón", "Pípák nebo reproduktor hraje tón o frekvenci F.", ACT,
      [EN(), I("On", "bool", "Hrát", "1 = tón zní."),
       I("F", "int", "Frekvence", "Výška tónu v Hz.", "440"),
       P("Pin", "int", "Pin", "Pin reproduktoru.", "8")], Generic(125))
block("LcdConfig", "Nastavení LCD", "Připojí znakový LCD přes I²C; dejte ho před bloky LcdPrint.",
      DISP, [EN(), I("Light", "bool", "Podsvícení", "1 = podsvícení svítí.", "1"),
             I("Rst", "bool", "Smazat", "Náběžná hrana (0→1) smaže displej."),
             P("Cols", "int", "Sloupce", "Počet znaků na řádku (8…40).", "16"),
             P("Rows", "int", "Řádky", "Počet řádků (1…4).", "2"),
             P("Addr", "int", "Adresa", "Adresa I²C (39 = 0x27).", "39"),
             O("OK", "bool", "V pořádku", "1 = displej odpovídá.")], Generic(126))
block("LcdPrint", "Výpis na LCD", "Vypíše TEXT, hodnotu X a UNIT na pozici Col, Row.", DISP,
      [EN(), I("X", "any", "Hodnota", "Vypisovaná hodnota."),
       I("Col", "int", "Sloupec", "Sloupec začátku (0 = vlevo)."),
       I("Row", "int", "Řádek", "Řádek (0 = nahoře)."),
       I("Width", "int", "Šířka", "Počet míst hodnoty (0 = podle potřeby)."),
       I("Dec", "int", "Desetinná místa", "Počet míst za desetinnou čárkou.")],
      Generic(127, texts=["TEXT", "UNIT"]))
block("OledConfig", "Nastavení OLED", "Připojí OLED displej; dejte ho před OledPrint a OledBar.",
      DISP, [EN(), I("Inv", "bool", "Inverze", "1 = světlé pozadí."),
             I("Rst", "bool", "Smazat", "Náběžná hrana (0→1) smaže displej."),
             O("OK", "bool", "V pořádku", "1 = displej odpovídá.")], Generic(128))
block("OledPrint", "Výpis na OLED", "Vypíše TEXT, hodnotu X a UNIT na pozici PosX, PosY.", DISP,
      [EN(), I("X", "any", "Hodnota", "Vypisovaná hodnota."),
       I("PosX", "int", "X", "Vodorovná pozice v bodech."),
       I("PosY", "int", "Y", "Svislá pozice v bodech."),
       I("Size", "int", "Velikost", "Velikost písma 1…4.", "1"),
       I("Width", "int", "Šířka", "Počet míst hodnoty (0 = podle potřeby)."),
       I("Dec", "int", "Desetinná místa", "Počet míst za desetinnou čárkou.")],
      Generic(129, texts=["TEXT", "UNIT"]))
block("OledBar", "Sloupec na OLED", "Nakreslí sloupcový graf hodnoty X mezi Min a Max.", DISP,
      [EN(), I("X", "float", "Hodnota", "Zobrazovaná hodnota."),
       I("PosX", "int", "X", "Levý okraj v bodech."), I("PosY", "int", "Y", "Horní okraj v bodech."),
       I("W", "int", "Šířka", "Šířka sloupce v bodech.", "64"),
       I("H", "int", "Výška", "Výška sloupce v bodech.", "8"),
       I("Min", "int", "Minimum", "Hodnota prázdného sloupce."),
       I("Max", "int", "Maximum", "Hodnota plného sloupce.", "100")], Generic(130))
block("TM1637", "Displej TM1637", "Čtyřmístný sedmisegmentový displej.", DISP,
      [EN(), I("X", "any", "Hodnota", "Zobrazované číslo."),
       I("Dec", "int", "Desetinná místa", "Počet míst za desetinnou tečkou."),
       P("Clk", "int", "Pin CLK", "Hodinový pin displeje.", "2"),
       P("Dio", "int", "Pin DIO", "Datový pin displeje.", "3")], Generic(131))
block("RgbLed", "Barevné LED (pásek)", "Nastaví barvu LED v pásku WS2812 (Idx −1 = všechny).", DISP,
      [EN(), I("Idx", "int", "Číslo LED", "Která LED (0 = první, −1 = všechny).", "-1"),
       I("R", "int", "Červená", "Jas červené 0…255."), I("G", "int", "Zelená", "Jas zelené 0…255."),
       I("B", "int", "Modrá", "Jas modré 0…255."),
       P("Pin", "int", "Pin", "Datový pin pásku.", "6"),
       P("N", "int", "Počet LED", "Kolik LED pásek má (1…60).", "8")], Generic(132))
block("I2CConfig", "Nastavení I²C", "Nastaví sběrnici I²C; dejte ho před ostatní bloky I²C.", BUS,
      [EN(), I("Speed", "int", "Rychlost", "100 nebo 400 kHz.", "100"),
       I("Bus", "int", "Sběrnice", "1 = vnitřní (micro:bit), 0 = vnější."),
       O("OK", "bool", "V pořádku", "1 = sběrnice je připravená.")], Generic(133))
ADDR = I("Addr", "int", "Adresa", "Adresa zařízení na sběrnici I²C.", "8")
REG = I("Reg", "int", "Registr", "Číslo registru (−1 = bez registru).", "-1")
block("I2CWrite", "Zápis I²C", "Zapíše 1–2 bajty X do registru Reg zařízení na adrese Addr.", BUS,
      [EN(), ADDR, REG, I("X", "int", "Hodnota", "Zapisovaná data."),
       I("Tr", "bool", "Zapsat", "Náběžná hrana (0→1) zapíše znovu."),
       O("OK", "bool", "V pořádku", "1 = zařízení zápis přijalo.")], Generic(134))
block("I2CWriteN", "Zápis I²C (N bajtů)", "Zapíše N bajtů B0…B7 od registru Reg.", BUS,
      [EN(), ADDR, REG, I("N", "int", "Počet bajtů", "Kolik bajtů zapsat (1…8).", "1")]
      + numbered(I, "B", 8, "int", "Bajt", "Zapisovaný bajt 0…255.")
      + [O("Err", "int", "Chyba", "0 ok, 2 nikdo na adrese, 3 odmítnuto, 4 sběrnice, 5 čas."),
         O("OK", "bool", "V pořádku", "1 = zápis se povedl.")], Generic(135))
block("I2CRead", "Čtení I²C", "Každý cyklus přečte 1–2 bajty z registru Reg.", BUS,
      [EN(), ADDR, REG, O("Y", "int", "Hodnota", "Přečtená data (vyšší bajt první)."),
       O("OK", "bool", "V pořádku", "1 = čtení se povedlo.")], Generic(136))
block("I2CReadN", "Čtení I²C (N bajtů)", "Každý cyklus přečte N bajtů od registru Reg do B0…B7.",
      BUS, [EN(), ADDR, REG, I("N", "int", "Počet bajtů", "Kolik bajtů číst (1…8).", "1")]
      + numbered(O, "B", 8, "int", "Bajt", "Přečtený bajt.")
      + [O("Err", "int", "Chyba", "0 ok, 2 nikdo na adrese, 3 odmítnuto, 4 sběrnice, 5 čas."),
         O("OK", "bool", "V pořádku", "1 = čtení se povedlo.")], Generic(137))

# ---------------------------------------------------------------------------------------------
# micro:bit

MB = "Tarvik/micro:bit"
BRIGHT = I("Bright", "int", "Jas", "Jas LED 0…255.", "255")
block("MicrobitButtons", "Tlačítka micro:bitu", "Stav tlačítek A a B.", MB,
      [EN(), O("A", "bool", "Tlačítko A", "1 = stisknuto."),
       O("B", "bool", "Tlačítko B", "1 = stisknuto."),
       O("AB", "bool", "Obě tlačítka", "1 = stisknuta obě.")], Generic(140))
block("MicrobitTouch", "Dotykové logo", "Dotyk na logo micro:bitu.", MB,
      [EN(), O("Touch", "bool", "Dotyk", "1 = logo se dotýkáte.")], Generic(141))
block("MicrobitLight", "Světlo", "Intenzita světla změřená maticí LED.", MB,
      [EN(), O("Light", "int", "Světlo", "0 (tma) … 255 (světlo).")], Generic(142))
block("MicrobitTemperature", "Teplota micro:bitu", "Teplota procesoru micro:bitu.", MB,
      [EN(), O("Temp", "int", "Teplota", "Teplota v desetinách °C.")], Generic(143))
block("MicrobitMotion", "Pohyb a kompas", "Akcelerometr a kompas micro:bitu.", MB,
      [EN(), O("X", "int", "Zrychlení X", "V mg (±2000)."), O("Y", "int", "Zrychlení Y", "V mg."),
       O("Z", "int", "Zrychlení Z", "V mg."), O("Pitch", "int", "Náklon vpřed", "Ve stupních."),
       O("Roll", "int", "Náklon do boku", "Ve stupních."),
       O("Shake", "bool", "Zatřesení", "1 = micro:bitem se třese."),
       O("Head", "int", "Kompas", "Směr 0…359°.")], Generic(144))
block("MicrobitSound", "Zvuk", "Mikrofon a reproduktor micro:bitu V2.", MB,
      [EN(), I("Play", "bool", "Hrát", "1 = reproduktor hraje tón F."),
       I("F", "int", "Frekvence", "Výška tónu v Hz.", "440"),
       I("Thr", "int", "Práh", "Hlasitost, od které se hlásí tlesknutí.", "128"),
       O("Sound", "int", "Hlasitost", "0…255."),
       O("Clap", "bool", "Tlesknutí", "1 v cyklu, kdy hlasitost dosáhla prahu.")], Generic(145))
block("MicrobitMatrix", "Obrázek na matici", "Zobrazí na matici 5×5 obrázek z PATTERN.", MB,
      [EN(), BRIGHT, I("Clr", "bool", "Zhasnout", "1 = matice zhasne.")], Generic(146),
      attributes=[("PATTERN", "01010/11111/11111/01110/00100")])
block("MicrobitDisplay", "Výpis na matici", "Číslo, sloupcový graf, text nebo bity na matici 5×5.",
      MB, [EN(), I("X", "int", "Hodnota", "Zobrazovaná hodnota."),
           I("Mode", "int", "Režim", "0 číslo, 1 graf, 2 text, 3 bity."),
           I("Min", "int", "Minimum", "Prázdný graf."), I("Max", "int", "Maximum", "Plný graf.",
                                                       "100"), BRIGHT],
      Generic(147, texts=["TEXT"]))
block("MicrobitPixel", "Bod na matici", "Rozsvítí bod [X, Y] matice 5×5 (0…4).", MB,
      [EN(), I("X", "int", "Sloupec", "0…4 zleva."), I("Y", "int", "Řádek", "0…4 shora."),
       BRIGHT, I("Clr", "bool", "Smazat", "1 = nejdřív zhasnout celou matici.")], Generic(148))
GROUP_HELP = "Skupina rádia 0…255; vysílač i přijímač musí mít stejnou."
block("MicrobitRadioSend", "Rádio – vysílání", "Pošle číslo X rádiem ostatním micro:bitům.", MB,
      [EN(), I("Tr", "bool", "Odeslat", "Náběžná hrana (0→1) odešle, odesílá i při změně X."),
       I("X", "int", "Hodnota", "Odesílané číslo."), I("Group", "int", "Skupina", GROUP_HELP)],
      Generic(149))
block("MicrobitRadioRecv", "Rádio – příjem", "Přijímá čísla vyslaná rádiem v dané skupině.", MB,
      [EN(), P("Group", "int", "Skupina", GROUP_HELP),
       O("Y", "int", "Hodnota", "Naposledy přijaté číslo."),
       O("Trig", "bool", "Přijato", "1 v cyklu, kdy přišla zpráva."),
       O("Rssi", "int", "Signál", "Síla signálu v dBm.")], Generic(150))

# ---------------------------------------------------------------------------------------------
# Cutebot Pro robot car (add-on, micro:bit only)

CB = "Tarvik/Cutebot Pro"
CB_ADDON = "cutebot-pro"
CB_OK = O("OK", "bool", "Přijato", "1 = auto příkaz přijalo.")


def cutebot(typ, fid, title, description, pins):
    block(typ, title, description, CB, [EN()] + pins, Generic(fid), addon=CB_ADDON)


cutebot("CutebotMotors", 152, "Motory (výkon)", "Výkon levého a pravého kola −100…100 %.",
        [I("L", "int", "Levé kolo", "Výkon −100…100 % (0 = stát)."),
         I("R", "int", "Pravé kolo", "Výkon −100…100 % (0 = stát)."), CB_OK])
cutebot("CutebotSpeed", 153, "Motory (rychlost)", "Rychlost kol v cm/s řízená enkodéry.",
        [I("L", "int", "Levé kolo", "Rychlost v cm/s (záporně dozadu)."),
         I("R", "int", "Pravé kolo", "Rychlost v cm/s (záporně dozadu)."), CB_OK])
BUSY = O("Busy", "bool", "Jede", "1 = manévr probíhá.")
DONE = O("Done", "bool", "Hotovo", "1 = manévr skončil.")
cutebot("CutebotDrive", 154, "Jízda o vzdálenost", "Náběžná hrana Tr ujede D cm.",
        [I("Tr", "bool", "Start", "Náběžná hrana (0→1) spustí jízdu."),
         I("D", "int", "Vzdálenost", "V cm, záporně dozadu.", "20"), BUSY, DONE, CB_OK])
cutebot("CutebotTurn", 155, "Otočení", "Náběžná hrana Tr otočí auto o A stupňů.",
        [I("Tr", "bool", "Start", "Náběžná hrana (0→1) spustí otočení."),
         I("A", "int", "Úhel", "Ve stupních, kladně doprava.", "90"),
         I("Mode", "int", "Způsob", "0 na místě, 1 obloukem."), BUSY, DONE, CB_OK])
cutebot("CutebotWheels", 156, "Kola a enkodéry", "Rychlost kol a natočení enkodérů.",
        [I("Rst", "bool", "Nulovat", "Náběžná hrana vynuluje enkodéry."),
         O("SL", "int", "Rychlost vlevo", "Rychlost levého kola."),
         O("SR", "int", "Rychlost vpravo", "Rychlost pravého kola."),
         O("EL", "long", "Enkodér vlevo", "Natočení levého kola ve stupních."),
         O("ER", "long", "Enkodér vpravo", "Natočení pravého kola ve stupních."), CB_OK])
cutebot("CutebotLights", 157, "Přední světla", "Barvy levého a pravého světla 0…255.",
        [I("LR", "int", "Vlevo červená", "0…255."), I("LG", "int", "Vlevo zelená", "0…255."),
         I("LB", "int", "Vlevo modrá", "0…255."), I("RR", "int", "Vpravo červená", "0…255."),
         I("RG", "int", "Vpravo zelená", "0…255."), I("RB", "int", "Vpravo modrá", "0…255."),
         CB_OK])
cutebot("CutebotLeds", 158, "Spodní světla", "Barva spodních LED (Idx 0 levá, 1 pravá, 2 obě).",
        [I("R", "int", "Červená", "0…255."), I("G", "int", "Zelená", "0…255."),
         I("B", "int", "Modrá", "0…255."), I("Idx", "int", "Která", "0 levá, 1 pravá, 2 obě.",
                                             "2")])
cutebot("CutebotLine", 159, "Čidla čáry", "Čtyři čidla čáry zleva doprava.",
        numbered(O, "S", 4, "bool", "Čidlo", "1 = vidí čáru.", start=1)
        + [O("Off", "int", "Odchylka", "−3000…3000, záporná = čára vlevo.")]
        + numbered(O, "G", 4, "int", "Jas", "Jas pod čidlem.", start=1) + [CB_OK])
cutebot("CutebotSonar", 160, "Sonar", "Vzdálenost překážky před autem.",
        [O("D", "int", "Vzdálenost", "V cm (0 = nic v dosahu)."), CB_OK])
cutebot("CutebotIR", 161, "IR ovladač", "Kód tlačítka infračerveného ovladače.",
        [O("Key", "int", "Tlačítko", "5 nahoru, 13 dolů, 8 vlevo, 10 vpravo, 9 OK, 0 nic."),
         O("Pr", "bool", "Stisknuto", "1 = tlačítko je stisknuté.")])
cutebot("CutebotServo", 162, "Servo auta", "Natočí servo na portu 1–4.",
        [I("Port", "int", "Port", "Port serva 1…4.", "1"),
         I("Type", "int", "Typ", "Rozsah serva 180, 270 nebo 360°.", "180"),
         I("A", "int", "Úhel", "Úhel ve stupních.", "90"), CB_OK])
cutebot("CutebotMotor", 163, "Přídavný motor", "Výkon přídavného motoru −100…100 %.",
        [I("S", "int", "Výkon", "−100…100 %."), CB_OK])
cutebot("CutebotInfo", 164, "Informace o autě", "Verze desky a firmwaru auta.",
        [O("HW", "int", "Verze desky", "Číslo verze desky."),
         O("FW", "int", "Verze firmwaru", "Číslo verze firmwaru."), CB_OK])

# ---------------------------------------------------------------------------------------------
# Communication over the school board network

COMM = "Communication"
ST_OUT = O("St", "bool", "Stav", "1 = přenos se povedl.")
WIDS = {"int": 510, "long": 511, "float": 512}
for n, typ_pin in enumerate(("int", "long", "float")):
    tn = T_NAME[typ_pin]
    block(f"Q7NR{tn}", f"Čtení ze sítě ({tn})", "Přečte proměnnou jiného PLC v síti.", COMM,
          [EN(), P("Addr", "int", "Adresa", "Adresa stanice v síti.", "1"),
           P("VID", "int", "Proměnná", "Číslo čtené proměnné."),
           O("Y", typ_pin, "Hodnota", "Přečtená hodnota."), ST_OUT], Generic(170 + n))
    block(f"Q7NR{tn}Mtx", f"Čtení matice ze sítě ({tn})", "Přečte blok proměnných jiného PLC.",
          COMM, [EN(), P("Addr", "int", "Adresa", "Adresa stanice v síti.", "1"),
                 P("WID", "int", "Oblast", "Číslo paměťové oblasti.", str(WIDS[typ_pin])),
                 P("RO", "int", "Řádek", "První řádek."), P("CO", "int", "Sloupec", "První sloupec."),
                 ST_OUT, OV("Val", typ_pin, "Hodnota", "Přečtená buňka.", 1)], Generic(173 + n))
    block(f"Q7NW{tn}", f"Zápis do sítě ({tn})", "Zapíše hodnotu do proměnné jiného PLC.", COMM,
          [EN(), I("X", typ_pin, "Hodnota", "Zapisovaná hodnota."),
           P("Addr", "int", "Adresa", "Adresa stanice v síti.", "1"),
           P("VID", "int", "Proměnná", "Číslo zapisované proměnné."), ST_OUT], Generic(176 + n))
    block(f"Q7NW{tn}Mtx", f"Zápis matice do sítě ({tn})", "Zapíše blok hodnot do jiného PLC.",
          COMM, [EN(), P("Addr", "int", "Adresa", "Adresa stanice v síti.", "1"),
                 P("WID", "int", "Oblast", "Číslo paměťové oblasti.", str(WIDS[typ_pin])),
                 P("RO", "int", "Řádek", "První řádek."), P("CO", "int", "Sloupec", "První sloupec."),
                 PV("Val", typ_pin, "Hodnota", "Zapisovaná buňka (Val1 je první).", 1), ST_OUT],
          Special(179 + n, [lp("param", "Int", "Addr"),
                            lp("param", "Int", "WID", default=WIDS[typ_pin]),
                            lp("param", "Int", "RO"), lp("param", "Int", "CO"),
                            lp("param", DT[typ_pin], "Val"), lp("out", "Bool", "St")]),
          attributes=[("ROW_COUNT", "1"), ("COL_COUNT", "1")])
block("IQRF", "Bezdrátová síť IQRF", "Výměna dat přes bezdrátový modul IQRF.", COMM,
      [EN(), O("Tm", "int", "Čas", "Čas od poslední zprávy.")],
      Special(182, [lp("out", "Int", "Tm")]), attributes=[("ADDRESS", "0"), ("BLOCK", "0")])
block("UserComm", "Vlastní komunikace", "Posílá data vlastním protokolem po sériové lince.", COMM,
      [EN(), IV("I", "int", "Data", "Odesílaná hodnota (I1 je první).", 1),
       P("Setup", "int", "Nastavení", "Nastavení linky."),
       P("RxLen", "int", "Délka příjmu", "Počet přijímaných bajtů."), ST_OUT],
      Special(183, [lp("param", "Int", "Setup"), lp("param", "Int", "RxLen"),
                    lp("var", "Int", "I"), lp("out", "Bool", "St")]))

# ---------------------------------------------------------------------------------------------
# Storage, logging, menu (school board)

OTHER = "Main/Other"
for n, typ_pin in enumerate(("int", "long", "float")):
    tn = T_NAME[typ_pin]
    block(f"Store{tn}Data", f"Uložená data ({tn})", "Hodnoty uložené v paměti PLC (zůstanou).",
          OTHER, [EN(), OV("Y", typ_pin, "Hodnota", "Uložená hodnota.", 1)],
          Special(190 + n, [lp("out", DT[typ_pin], "Y")]), attributes=[("OUTPUT_COUNT", "1")])
block("SaveData", "Uložení dat", "Uloží vstupy do trvalé paměti PLC.", OTHER,
      [EN(), IV("X", "int", "Hodnota", "Ukládaná hodnota.", 1)], Generic(193))
block("Logger", "Záznamník", "Zaznamenává hodnoty vstupů do paměti PLC.", OTHER,
      [EN(), IV("I", "int", "Int", "Zaznamenaná hodnota Int (I1 je první).", 1),
       IV("L", "long", "Long", "Zaznamenaná hodnota Long.", 0),
       IV("F", "float", "Float", "Zaznamenaná hodnota Float.", 0),
       P("Len", "int", "Délka", "Počet záznamů.", "16"), P("Addr", "int", "Adresa",
                                                           "Začátek záznamu v paměti."),
       O("Idx", "int", "Pozice", "Číslo posledního záznamu.")],
      Special(194, [lp("var", "Int", "I"), lp("var", "Long", "L"), lp("var", "Float", "F"),
                    lp("param", "Int", "Len", default=16), lp("param", "Int", "Addr"),
                    lp("out", "Int", "Idx")]),
      attributes=[("INT_INPUT_COUNT", "1"), ("LONG_INPUT_COUNT", "0"),
                  ("FLOAT_INPUT_COUNT", "0"), ("LENGTH", "16"), ("ADDRESS", "0")])
block("P3Menu", "Menu displeje", "Menu na displeji školní desky.", OTHER, [EN()], Generic(195))

# ---------------------------------------------------------------------------------------------
# Arrays (firmware version 3)

ARR = "Arrays"
ARR_IN = I("Arr", "int", "Pole", "Pole z bloku CreateIntArray nebo CreateLongArray.")
IDX_IN = I("Idx", "int", "Index", "Číslo prvku (0 = první).")
for n, typ_pin in enumerate(("int", "long")):
    tn = T_NAME[typ_pin]
    block(f"Create{tn}Array", f"Nové pole ({tn})", f"Vytvoří pole čísel {tn} délky Len.", ARR,
          [EN(), P("Len", "int", "Délka", "Počet prvků.", "10"),
           O("Arr", "int", "Pole", "Odkaz na pole pro čtení a zápis.")], Generic(200 + n))
for n, typ_pin in enumerate(("int", "long", "float")):
    tn = T_NAME[typ_pin]
    block(f"Read{tn}Array", f"Čtení z pole ({tn})", "Přečte prvek pole číslo Idx.", ARR,
          [EN(), ARR_IN, IDX_IN, O("Y", typ_pin, "Hodnota", "Přečtený prvek.")], Generic(202 + n))
    block(f"Write{tn}Array", f"Zápis do pole ({tn})", "Zapíše X do prvku pole číslo Idx.", ARR,
          [EN(), ARR_IN, IDX_IN, I("X", typ_pin, "Hodnota", "Zapisovaná hodnota.")],
          Generic(205 + n))

# ---------------------------------------------------------------------------------------------
# School board hardware extras

I2C_ADDR = P("Addr", "int", "Adresa", "Adresa modulu na sběrnici I²C.", "32")
block("Cnt", "Hardwarový čítač", "Čítač pulzů přímo v hardwaru desky (i rychlé pulzy).", IO,
      [EN(), I("Rst", "bool", "Nulování", "1 = čítač na 0."),
       P("Ch", "int", "Kanál", "Číslo čítacího vstupu."),
       O("Cnt", "long", "Stav", "Počet pulzů.")], Generic(210))
block("IRC", "Inkrementální čidlo", "Čítá kroky inkrementálního čidla polohy (IRC).", IO,
      [EN(), I("Rst", "bool", "Nulování", "1 = poloha na 0."),
       O("Pos", "long", "Poloha", "Počet kroků.")], Generic(211))
block("ReadDallas", "Teploměr Dallas", "Teploměr na sběrnici 1-Wire školní desky.", IO,
      [EN(), P("Idx", "int", "Pořadí", "Pořadí čidla na sběrnici."),
       O("T", "int", "Teplota", "Teplota v desetinách °C.")], Generic(212))
block("StepDriver", "Krokový motor", "Dojede krokovým motorem na polohu Pos.", IO,
      [EN(), I("Pos", "long", "Cíl", "Požadovaná poloha v krocích."),
       I("Spd", "int", "Rychlost", "Kroků za cyklus.", "1"),
       O("Act", "long", "Poloha", "Skutečná poloha."),
       O("Busy", "bool", "Jede", "1 = motor se točí.")], Generic(213))
block("IIC_16xAI", "Modul 16 analogových vstupů", "Rozšiřující modul I²C.", IO,
      [EN(), I2C_ADDR] + numbered(O, "AI", 16, "int", "Analogový vstup", "Změřená hodnota."),
      Generic(214))
block("IIC_3xDO", "Modul 3 digitálních výstupů", "Rozšiřující modul I²C.", IO,
      [EN()] + numbered(I, "DO", 3, "bool", "Výstup", "1 = sepnuto.") + [I2C_ADDR], Generic(215))
block("IIC_8xAI", "Modul 8 analogových vstupů", "Rozšiřující modul I²C.", IO,
      [EN(), I2C_ADDR] + numbered(O, "AI", 8, "int", "Analogový vstup", "Změřená hodnota."),
      Generic(216))
block("IIC_8xAO", "Modul 8 analogových výstupů", "Rozšiřující modul I²C.", IO,
      [EN()] + numbered(I, "AO", 8, "int", "Analogový výstup", "Výstupní hodnota.") + [I2C_ADDR],
      Generic(217))
block("IIC_8xDO", "Modul 8 digitálních výstupů", "Rozšiřující modul I²C.", IO,
      [EN()] + numbered(I, "DO", 8, "bool", "Výstup", "1 = sepnuto.") + [I2C_ADDR], Generic(218))
block("IIC_9xDI", "Modul 9 digitálních vstupů", "Rozšiřující modul I²C.", IO,
      [EN(), I2C_ADDR] + numbered(O, "DI", 9, "bool", "Vstup", "Stav vstupu."), Generic(219))
block("IIC_9xDICnt", "Modul 9 vstupů s čítači", "Rozšiřující modul I²C; každý vstup čítá pulzy.",
      IO, [EN(), I2C_ADDR] + numbered(O, "DI", 9, "bool", "Vstup", "Stav vstupu.")
      + numbered(O, "C", 9, "int", "Čítač", "Počet pulzů vstupu."), Generic(220))

# ---------------------------------------------------------------------------------------------
# Macros

block("Macro", "Makro", "Volání makra; vstupy a výstupy dává rozhraní makra.", "Macro", [])
block("Macro IO", "Rozhraní makra", "Vstupy, parametry nebo výstupy makra na jeho listu.", "Macro",
      [])


# ---------------------------------------------------------------------------------------------
# Structural checks and output

def stem(abbr):
    return re.sub(r"[0-9]+$", "", abbr)


def check(blocks):
    """Problems the tables alone decide: identity, ids, header bits, layout names."""
    problems = []
    seen_types, seen_guids, owner_of_byte = set(), set(), {}
    guid_form = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
    for b in blocks:
        t = b["type"]
        if t in seen_types:
            problems.append(f"{t}: type twice")
        seen_types.add(t)
        if not guid_form.match(b["guid"]) or b["guid"] in seen_guids:
            problems.append(f"{t}: bad or repeated GUID")
        seen_guids.add(b["guid"])
        for p in b["pins"]:
            if p["type"] in ("int", "bool") and p["kind"] != "output":
                if whole16(p.get("default", "0")) is None:
                    problems.append(f"{t}.{p['abbr']}: default outside 16 bits")
        code = b.get("code")
        if not code:
            continue
        fid = code["functionId"]
        low = fid & 0xFF
        if not 0 < fid < 1024:
            problems.append(f"{t}: function id {fid} outside 1…1023")
        if low in INLINE_OWNERS and t not in INLINE_OWNERS[low]:
            problems.append(f"{t}: reserved low byte 0x{low:02X}")
        elif low not in INLINE_OWNERS:
            other = owner_of_byte.get(low)
            if other and SHARED_IDS.get(t) != other:
                problems.append(f"{t}: low byte 0x{low:02X} already used by {other}")
            owner_of_byte.setdefault(low, t)
        used = ENABLE_BIT if code["hasEnable"] else 0
        for lpin in code["pins"]:
            flag = lpin.get("flag", 0)
            if flag & used or flag & 0x3FF:
                problems.append(f"{t}.{lpin['name']}: flag 0x{flag:04X} collides")
            used |= flag
            if not -32768 <= lpin.get("default", 0) <= 32767:
                problems.append(f"{t}.{lpin['name']}: layout default outside 16 bits")
        if any(lp_.get("io") == "in" and lp_["name"] == "En" for lp_ in code["pins"]):
            problems.append(f"{t}: the enable input is not a layout pin")
    return problems


def render(blocks):
    """The catalog as JSON with one block field, pin or layout pin per line, for review."""

    def compact(value):
        return json.dumps(value, ensure_ascii=False)

    def rows(items, indent):
        pad = " " * indent
        return "[\n" + ",\n".join(pad + compact(item) for item in items) + "]" if items else "[]"

    entries = []
    for b in blocks:
        fields = []
        for key, value in b.items():
            if key == "pins":
                fields.append(f'"pins": {rows(value, 4)}')
            elif key == "code":
                head = ", ".join(f"{compact(k)}: {compact(v)}" for k, v in value.items()
                                 if k != "pins")
                fields.append(f'"code": {{{head},\n   "pins": {rows(value["pins"], 4)}}}')
            else:
                fields.append(f"{compact(key)}: {compact(value)}")
        entries.append("  {" + ",\n   ".join(fields) + "}")
    return '{"version": 1,\n "blocks": [\n' + ",\n".join(entries) + "]}\n"


def main(argv):
    problems = check(BLOCKS)
    if "--check" in argv:
        committed = OUTPUT.read_text(encoding="utf-8") if OUTPUT.exists() else ""
        if committed != render(BLOCKS):
            problems.append(f"{OUTPUT.name} differs from the tables: run the generator")
        for problem in problems:
            print(problem, file=sys.stderr)
        print(f"{len(BLOCKS)} block types, {len(problems)} problems")
        return 1 if problems else 0
    if problems:
        for problem in problems:
            print(problem, file=sys.stderr)
        return 1
    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT.write_text(render(BLOCKS), encoding="utf-8")
    print(f"wrote {OUTPUT} ({len(BLOCKS)} block types)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
