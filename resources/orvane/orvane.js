// The visualisation pages' one script: host.html (in the application's web view, over its web
// channel) and remote.html (in a viewer's browser, polling the LAN server). Documents and values
// come from any project and any board, so whatever they hold reaches the page only as text
// (textContent, value) and pictures only as data: URLs of image bytes we recognise.
"use strict";

(function () {
    const pageKind = document.body.dataset.page;
    const designDefault = { width: 1280, height: 800 };
    const elementTypes = ["text", "value", "gauge", "bar", "lamp", "button", "checkbox", "slider",
        "select", "image", "shape", "frame", "table", "pagebutton", "exitbutton", "graphbutton"];
    const state = {
        doc: { pages: [] }, mode: "run", theme: "light", signals: [], inputs: [],
        values: {}, writable: new Set(), pageId: null, history: [],
        selectedId: null, pending: false, bound: [], remote: null
    };
    let post = function () {};

    // ----- helpers -----
    const byId = (id) => document.getElementById(id);
    function make(tag, className, text) {
        const node = document.createElement(tag);
        if (className) node.className = className;
        if (text !== undefined) node.textContent = text;
        return node;
    }
    function isObject(value) {
        return value !== null && typeof value === "object" && !Array.isArray(value);
    }
    function list(value) { return Array.isArray(value) ? value : []; }
    function number(value, fallback) {
        return typeof value === "number" && isFinite(value) ? value : fallback;
    }
    function text(value, fallback) { return typeof value === "string" ? value : fallback; }
    function props(element) {
        if (!isObject(element.props)) element.props = {};
        return element.props;
    }
    function send(message) { post(JSON.stringify(message)); }

    // A colour goes into a style only in a form that cannot name anything outside the page.
    function safeColor(value) {
        if (typeof value !== "string") return null;
        const v = value.trim();
        return /^#[0-9a-f]{3,8}$/i.test(v) || /^[a-z]{3,20}$/i.test(v) ||
            /^rgba?\(\s*[\d.%,\s]+\)$/i.test(v) ? v : null;
    }

    // A picture as a data: URL of PNG, JPEG, GIF or BMP bytes (with or without the data:
    // prefix), or null for anything else.
    function safeImage(src) {
        if (typeof src !== "string" || src.length === 0) return null;
        let base64 = src.trim();
        const prefix = /^data:image\/(png|jpeg|gif|bmp);base64,/i.exec(base64);
        if (prefix) base64 = base64.slice(prefix[0].length);
        else if (/^data:/i.test(base64)) return null;
        let bytes;
        try { bytes = atob(base64.replace(/\s+/g, "")); } catch (e) { return null; }
        const starts = (sig) => bytes.length >= sig.length &&
            sig.every((b, i) => bytes.charCodeAt(i) === b);
        const kinds = [["png", [0x89, 0x50, 0x4e, 0x47]], ["jpeg", [0xff, 0xd8, 0xff]],
            ["gif", [0x47, 0x49, 0x46, 0x38]], ["bmp", [0x42, 0x4d]]];
        const found = kinds.find(([, sig]) => starts(sig));
        return found ? "data:image/" + found[0] + ";base64," + btoa(bytes) : null;
    }

    // The value key of a binding: "tag:" and its tag, or the block pin key with its station.
    function bindingKey(binding) {
        if (!isObject(binding)) return null;
        if (typeof binding.tag === "string") return "tag:" + binding.tag;
        if (!Number.isInteger(binding.module) || !Number.isInteger(binding.pin)) return null;
        const station = typeof binding.station === "string" ? binding.station + ":" : "";
        return station + binding.module + "." + binding.pin;
    }
    function bindingOfKey(key) {
        const colon = key.indexOf(":");
        const rest = colon < 0 ? key : key.slice(colon + 1);
        const numbers = rest.split(".").filter((p) => /^[+-]?\d+$/.test(p)).map(Number);
        if (numbers.length !== 2) return null;
        const binding = { module: numbers[0], pin: numbers[1] };
        if (colon >= 0) binding.station = key.slice(0, colon);
        return binding;
    }

    // How an element shows a value, its properties read once when it is drawn.
    function formatter(element) {
        const p = props(element);
        const offText = text(p.offText, null), onText = text(p.onText, null);
        const decimals = number(p.decimals, null);
        const places = decimals === null ? 0 : Math.max(0, Math.min(10, decimals));
        const unit = text(p.suffix, text(p.unit, ""));
        const before = text(p.prefix, ""), after = unit ? " " + unit : "";
        return (value) => {
            if (typeof value !== "number") return "–";
            if (value === 0 && offText !== null) return offText;
            if (value === 1 && onText !== null) return onText;
            const digits = decimals === null ? String(Math.round(value * 1000) / 1000)
                : value.toFixed(places);
            return before + digits + after;
        };
    }

    // ----- pages -----
    function pages() {
        if (!Array.isArray(state.doc.pages)) state.doc.pages = [];
        return state.doc.pages.filter(isObject);
    }
    function currentPage() {
        const all = pages();
        return all.find((p) => p.id === state.pageId) || all[0] || null;
    }
    function showPage(id) {
        const here = currentPage();
        if (here && here.id !== id) state.history.push(here.id);
        state.pageId = id;
        render();
    }
    function navigate(target) {
        const here = currentPage();
        if (target === "@back") {
            const back = state.history.pop();
            state.pageId = back !== undefined ? back : here && typeof here.parent === "string"
                ? here.parent : (pages()[0] || {}).id;
            render();
        } else if (target === "@up") {
            if (here && typeof here.parent === "string") showPage(here.parent);
        } else if (pages().some((p) => p.id === target)) {
            showPage(target);
        }
    }

    // ----- drawing -----
    // Values come ten times a second for thousands of elements and mostly show what they showed
    // before: an element's update runs only when its value changed, and each of its writes
    // (a text, a style, a class) reaches the page only when what it shows changed, so the engine
    // lays out and paints only what moved. Nothing on this path reads layout.
    function whenChanged(apply) {
        let last;
        return (value) => {
            if (value === last) return;
            last = value;
            apply(value);
        };
    }
    // The node's own text, as format shows a value, rewritten in place: no child is replaced.
    // Thousands of texts change with each message, so a value reaches its text in one call that
    // formats it and writes only a changed text: what is left is the engine's own text work.
    function textOf(node, format) {
        const shownText = node.appendChild(document.createTextNode(""));
        let last;
        return (value) => {
            const shown = format(value);
            if (shown === last) return;
            last = shown;
            shownText.data = shown;
        };
    }
    // One record per bound element, walked in a flat loop by each "values" message.
    function bind(element, update) {
        const key = bindingKey(element.binding);
        const last = key === null ? undefined : state.values[key];
        update(last);
        if (key !== null) state.bound.push({ key: key, update: update, last: last });
    }
    function input(element, node, control) {
        const key = bindingKey(element.binding);
        const check = () => {
            const allowed = state.mode === "run" && key !== null && state.writable.has(key);
            control.disabled = !allowed;
            node.classList.toggle("readonly", !allowed);
            return allowed;
        };
        node.orvaneWritable = check;
        check();
        return (message) => { if (check()) send(Object.assign({ key: key }, message)); };
    }
    function ratio(element, value) {
        const p = props(element);
        const min = number(p.min, 0), max = number(p.max, 100);
        if (typeof value !== "number" || max === min) return 0;
        return Math.max(0, Math.min(1, (value - min) / (max - min)));
    }

    const drawers = {
        text(e, node) {
            const label = text(props(e).text, "");
            if (bindingKey(e.binding) === null) node.textContent = label;
            else {
                const shown = formatter(e);
                bind(e, textOf(node, (v) => (label ? label + " " : "") + shown(v)));
            }
        },
        value(e, node) {
            bind(e, textOf(node, formatter(e)));
        },
        gauge(e, node) {
            const face = node.appendChild(make("div", "face"));
            const reading = textOf(node.appendChild(make("div", "reading")), formatter(e));
            const turn = whenChanged((share) => face.style.setProperty("--ratio", String(share)));
            bind(e, (v) => {
                turn(ratio(e, v));
                reading(v);
            });
        },
        bar(e, node) {
            const fill = node.appendChild(make("div", "fill"));
            const across = number(e.h, 0) < number(e.w, 0);
            const color = safeColor(props(e).color);
            if (color) fill.style.background = color;
            fill.style[across ? "height" : "width"] = "100%";
            const grow = whenChanged((share) => { fill.style[across ? "width" : "height"] = share; });
            const title = whenChanged((t) => { node.title = t; }), shown = formatter(e);
            bind(e, (v) => {
                grow((ratio(e, v) * 100) + "%");
                title(shown(v));
            });
        },
        lamp(e, node) {
            const p = props(e);
            const on = safeColor(p.onColor), off = safeColor(p.offColor);
            const light = whenChanged((lit) => {
                node.classList.toggle("on", lit);
                node.style.background = (lit ? on : off) || "";
            });
            const title = whenChanged((t) => { node.title = t; });
            bind(e, (v) => {
                const lit = typeof v === "number" && v !== 0;
                light(lit);
                title(v === undefined || v === null ? "–"
                    : lit ? text(p.onText, "ZAP") : text(p.offText, "VYP"));
            });
        },
        button(e, node) {
            const p = props(e);
            const button = node.appendChild(make("button", "", text(p.text, "Tlačítko")));
            const act = input(e, node, button);
            let value;
            const light = whenChanged((lit) => node.classList.toggle("on", lit));
            bind(e, (v) => { value = v; light(typeof v === "number" && v !== 0); });
            const mode = text(p.mode, "momentary");
            if (mode === "momentary") {
                let pressed = false;
                button.addEventListener("pointerdown", () => {
                    if (state.mode !== "run" || !node.orvaneWritable()) return;
                    pressed = true;
                    act({ t: "press" });
                });
                const release = () => {
                    if (!pressed) return;
                    pressed = false;
                    act({ t: "release" });
                };
                ["pointerup", "pointerleave", "pointercancel"].forEach(
                    (type) => button.addEventListener(type, release));
            } else {
                button.addEventListener("click", () => {
                    const target = mode === "set" ? number(p.value, 1)
                        : (typeof value === "number" && value !== 0 ? 0 : 1);
                    act({ t: "write", value: target });
                });
            }
        },
        checkbox(e, node) {
            const label = node.appendChild(make("label"));
            const box = label.appendChild(make("input"));
            box.type = "checkbox";
            label.appendChild(make("span", "", text(props(e).text, "")));
            const act = input(e, node, box);
            const tick = whenChanged((on) => { box.checked = on; });
            bind(e, (v) => tick(typeof v === "number" && v !== 0));
            box.addEventListener("change", () => act({ t: "write", value: box.checked ? 1 : 0 }));
        },
        slider(e, node) {
            const p = props(e);
            const range = node.appendChild(make("input"));
            range.type = "range";
            range.min = String(number(p.min, 0));
            range.max = String(number(p.max, 100));
            if (p.vertical === true) node.classList.add("vertical");
            const act = input(e, node, range);
            const slide = whenChanged((at) => { range.value = at; });
            bind(e, (v) => { if (typeof v === "number") slide(String(v)); });
            range.addEventListener("change", () => {
                const v = Math.max(number(p.min, 0), Math.min(number(p.max, 100), Number(range.value)));
                act({ t: "write", value: v });
            });
        },
        select(e, node) {
            const choice = node.appendChild(make("select"));
            const options = list(props(e).options).filter(isObject);
            options.forEach((o, i) => {
                const option = choice.appendChild(make("option", "", text(o.text, "")));
                option.value = String(i);
            });
            const act = input(e, node, choice);
            const pick = whenChanged((at) => { choice.value = at; });
            bind(e, (v) => {
                const at = options.findIndex((o) => o.value === v);
                pick(at < 0 ? "" : String(at));
            });
            choice.addEventListener("change", () => {
                const o = options[Number(choice.value)];
                if (o) act({ t: "write", value: number(o.value, 0) });
            });
        },
        image(e, node) {
            const src = safeImage(props(e).src);
            if (src) {
                const picture = node.appendChild(make("img"));
                picture.alt = "";
                picture.src = src;
            }
        },
        shape(e, node) {
            const p = props(e);
            if (p.shape === "circle") node.classList.add("circle");
            const fill = safeColor(p.fill);
            if (fill) node.style.background = fill;
        },
        frame(e, node) {
            node.appendChild(make("div", "title", text(props(e).title, "")));
        },
        table(e, node) {
            const table = node.appendChild(make("table"));
            const shown = formatter(e);
            list(props(e).rows).filter(isObject).forEach((row) => {
                const line = table.appendChild(make("tr"));
                line.appendChild(make("td", "", text(row.name, "")));
                bind({ binding: row.binding, props: e.props },
                    textOf(line.appendChild(make("td", "number")), shown));
            });
        },
        pagebutton(e, node) {
            const target = text(props(e).page, "");
            const at = pages().findIndex((p) => p.id === target);
            const button = node.appendChild(make("button", "",
                text(props(e).text, "Stránka " + (at < 0 ? "" : at + 1))));
            button.addEventListener("click", () => { if (state.mode === "run") navigate(target); });
        },
        exitbutton(e, node) {
            const button = node.appendChild(make("button", "", text(props(e).text, "Konec")));
            button.addEventListener("click", () => { if (state.mode === "run") send({ t: "exit" }); });
        },
        graphbutton(e, node) {
            const button = node.appendChild(make("button", "", text(props(e).text, "Graf")));
            const key = bindingKey(e.binding);
            button.addEventListener("click", () => {
                if (state.mode === "run") send({ t: "openGraph", keys: key === null ? [] : [key] });
            });
        }
    };

    function drawElement(element, into) {
        const type = text(element.type, "");
        const node = make("div", "element");
        node.dataset.type = type;
        if (typeof element.id === "string") node.dataset.id = element.id;
        node.orvaneElement = element;
        node.style.left = number(element.x, 0) + "px";
        node.style.top = number(element.y, 0) + "px";
        node.style.width = number(element.w, 100) + "px";
        node.style.height = number(element.h, 30) + "px";
        const color = safeColor(props(element).color);
        if (color && type !== "bar") node.style.color = color;
        if (Object.prototype.hasOwnProperty.call(drawers, type)) {
            drawers[type](element, node);
        } else {
            node.classList.add("unknown");
            node.appendChild(make("span", "typename", type));
        }
        list(element.children).filter(isObject).forEach((child) => drawElement(child, node));
        if (state.mode === "edit" && element.id === state.selectedId) {
            node.classList.add("selected");
            ["e", "s", "se"].forEach((edge) => {
                const handle = node.appendChild(make("div", "handle " + edge));
                handle.dataset.edge = edge;
            });
        }
        into.appendChild(node);
    }

    function render() {
        const stage = byId("stage");
        stage.replaceChildren();
        state.bound = [];
        const size = isObject(state.doc.designSize) ? state.doc.designSize : {};
        stage.style.width = (Number.isInteger(size.width) ? size.width : designDefault.width) + "px";
        stage.style.height = (Number.isInteger(size.height) ? size.height : designDefault.height) + "px";
        const page = currentPage();
        state.pageId = page ? page.id : null;
        if (page) list(page.elements).filter(isObject).forEach((e) => drawElement(e, stage));
        drawTabs();
        if (state.mode === "edit") drawInspector();
        fit();
    }
    function fit() {
        const stage = byId("stage"), viewport = byId("viewport");
        const scale = Math.min(viewport.clientWidth / stage.offsetWidth,
            viewport.clientHeight / stage.offsetHeight) || 1;
        stage.style.transform = "scale(" + scale + ")";
        state.scale = scale;
    }
    function drawTabs() {
        const tabs = byId("tabs");
        tabs.replaceChildren();
        pages().forEach((p, i) => {
            const tab = tabs.appendChild(make("button", p.id === state.pageId ? "tab current" : "tab",
                text(p.name, "Stránka " + (i + 1))));
            tab.addEventListener("click", () => showPage(p.id));
        });
    }

    // ----- messages from the host -----
    function load(message) {
        let doc = null;
        try { doc = JSON.parse(message.doc); } catch (e) { doc = null; }
        state.doc = isObject(doc) ? doc : { pages: [] };
        state.mode = message.mode === "edit" && pageKind === "host" ? "edit" : "run";
        state.theme = message.theme === "dark" ? "dark" : "light";
        state.signals = list(message.signals).filter(isObject);
        state.inputs = list(message.inputs).filter(isObject);
        state.pending = false;
        document.documentElement.dataset.theme = state.theme;
        document.body.classList.toggle("edit", state.mode === "edit");
        render();
        const logs = list(state.doc.logs);
        if (pageKind === "host" && state.mode === "run" && logs.length > 0) {
            send({ t: "logConfig", logs: logs });
        }
    }
    function showValues(values) {
        if (!isObject(values)) return;
        state.values = values;
        for (const bound of state.bound) {
            const value = values[bound.key];
            if (value === bound.last) continue;
            bound.last = value;
            bound.update(value);
        }
        if (pageKind === "host" && state.mode === "run" && list(state.doc.logs).length > 0) {
            const numbers = {};
            Object.keys(values).forEach((k) => { if (typeof values[k] === "number") numbers[k] = values[k]; });
            send({ t: "logValues", v: numbers });
        }
    }
    const stateNames = { simulation: "Simulace", plc: "PLC", logo: "LOGO!", disconnected: "Odpojeno" };
    function showConnection(message) {
        const name = stateNames[message.state] || text(message.state, "");
        const reason = text(message.reason, "");
        const line = byId("status");
        line.textContent = reason ? name + " – " + reason : name;
        line.dataset.state = text(message.state, "");
    }
    function applyWritable(keys) {
        state.writable = new Set(list(keys).filter((k) => typeof k === "string"));
        document.querySelectorAll(".element").forEach((node) => {
            if (node.orvaneWritable) node.orvaneWritable();
        });
    }
    function receive(message) {
        if (typeof message === "string") {
            try { message = JSON.parse(message); } catch (e) { return; }
        }
        if (!isObject(message)) return;
        if (message.t === "load") load(message);
        else if (message.t === "values") showValues(message.values);
        else if (message.t === "connection") showConnection(message);
        else if (message.t === "writable") applyWritable(message.keys);
        else if (message.t === "remote" && pageKind === "remote") showRemote(message);
    }

    // ----- the viewer's controls -----
    // A PIN goes into a password field, never a prompt that shows it as typed.
    function pinField(form) {
        const pin = form.appendChild(make("input"));
        pin.type = "password";
        pin.placeholder = "PIN";
        pin.maxLength = 64;
        return pin;
    }
    function showRemote(message) {
        state.remote = message;
        const panel = byId("remote");
        panel.replaceChildren();
        const user = message.user;
        if (user !== undefined) {
            if (isObject(user)) {
                panel.appendChild(make("span", "who", text(user.name, "") +
                    (typeof user.role === "string" ? " (" + user.role + ")" : "")));
                const out = panel.appendChild(make("button", "", "Odhlásit"));
                out.addEventListener("click", () => send({ t: "logout" }));
            } else {
                const form = panel.appendChild(make("form"));
                const name = form.appendChild(make("input"));
                name.placeholder = "Jméno";
                name.maxLength = 120;
                const pin = pinField(form);
                form.appendChild(make("button", "", "Přihlásit"));
                form.addEventListener("submit", (event) => {
                    event.preventDefault();
                    send({ t: "login", name: name.value, pin: pin.value });
                });
            }
        } else if (message.control === true && message.unlocked !== true) {
            const unlock = panel.appendChild(make("button", "", "Ovládat"));
            const form = panel.appendChild(make("form"));
            form.hidden = true;
            const pin = pinField(form);
            form.appendChild(make("button", "", "Odemknout"));
            unlock.addEventListener("click", () => {
                form.hidden = false;
                pin.focus();
            });
            form.addEventListener("submit", (event) => {
                event.preventDefault();
                send({ t: "unlock", pin: pin.value });
            });
        } else if (message.unlocked === true) {
            panel.appendChild(make("span", "who", "Ovládání povoleno"));
        }
        if (typeof message.message === "string") {
            panel.appendChild(make("span", "message", message.message));
        }
    }

    // ----- the page editor -----
    function commit() {
        state.pending = false;
        send({ t: "docChanged", doc: JSON.stringify(state.doc) });
    }
    function selected() {
        const walk = (items) => {
            for (const e of list(items).filter(isObject)) {
                if (e.id === state.selectedId) return { element: e, owner: items };
                const inner = walk(e.children);
                if (inner) return inner;
            }
            return null;
        };
        const page = currentPage();
        return page ? walk(page.elements) : null;
    }
    function newId() {
        const used = new Set();
        const walk = (items) => list(items).filter(isObject).forEach((e) => { used.add(e.id); walk(e.children); });
        pages().forEach((p) => walk(p.elements));
        let n = 1;
        while (used.has("e" + n)) n += 1;
        return "e" + n;
    }
    function addElement(type) {
        let page = currentPage();
        if (!page) {
            page = { id: "p1", name: "Stránka 1", elements: [] };
            state.doc.pages = [page];
        }
        if (!Array.isArray(page.elements)) page.elements = [];
        const element = { id: newId(), type: type, x: 40, y: 40, w: 160, h: 40, props: {} };
        if (["text", "button", "checkbox"].includes(type)) element.props.text = "Text";
        if (type === "frame") element.props.title = "Skupina";
        page.elements.push(element);
        state.selectedId = element.id;
        render();
        commit();
    }
    function removeSelected() {
        const found = selected();
        if (!found) return;
        found.owner.splice(found.owner.indexOf(found.element), 1);
        state.selectedId = null;
        render();
        commit();
    }
    function pageAction(action) {
        const all = state.doc.pages = list(state.doc.pages);
        const page = currentPage();
        const at = all.indexOf(page);
        if (action === "add") {
            let n = all.length + 1;
            while (all.some((p) => p.id === "p" + n)) n += 1;
            const created = { id: "p" + n, name: "Stránka " + (all.length + 1), elements: [] };
            all.push(created);
            state.pageId = created.id;
        } else if (!page) {
            return;
        } else if (action === "rename") {
            const name = window.prompt("Název stránky", text(page.name, ""));
            if (name === null) return;
            page.name = name;
        } else if (action === "left" || action === "right") {
            const to = at + (action === "left" ? -1 : 1);
            if (to < 0 || to >= all.length) return;
            all.splice(at, 1);
            all.splice(to, 0, page);
        } else if (action === "remove") {
            if (!window.confirm("Odebrat stránku „" + text(page.name, "") + "“?")) return;
            all.splice(at, 1);
            state.pageId = null;
        }
        render();
        commit();
    }

    // Fields of the inspector: the property, its label and its kind; and which a type shows.
    const fields = [["text", "Text", "text"], ["title", "Nadpis", "text"], ["prefix", "Před hodnotou", "text"],
        ["suffix", "Za hodnotou", "text"], ["onText", "Text zapnuto", "text"], ["offText", "Text vypnuto", "text"],
        ["color", "Barva", "text"], ["onColor", "Barva zapnuto", "text"], ["offColor", "Barva vypnuto", "text"],
        ["fill", "Výplň", "text"], ["min", "Minimum", "number"], ["max", "Maximum", "number"],
        ["value", "Hodnota", "number"], ["page", "Stránka", "text"]];
    const fieldsOf = {
        text: ["text", "color"], value: ["prefix", "suffix", "onText", "offText", "color"],
        gauge: ["suffix", "min", "max", "color"], bar: ["min", "max", "color"],
        lamp: ["onText", "offText", "onColor", "offColor"], button: ["text", "value", "color"],
        checkbox: ["text"], slider: ["min", "max"], shape: ["fill"], frame: ["title"],
        table: ["suffix"], pagebutton: ["text", "page"], exitbutton: ["text"], graphbutton: ["text"]
    };
    function drawInspector() {
        const panel = byId("inspector");
        panel.replaceChildren();
        const found = selected();
        if (!found) {
            panel.appendChild(make("p", "hint", "Vyber prvek kliknutím."));
            return;
        }
        const e = found.element, p = props(e);
        panel.appendChild(make("h3", "", text(e.type, "") + " " + text(e.id, "")));
        const row = (label, control) => {
            const line = panel.appendChild(make("label", "field"));
            line.appendChild(make("span", "", label));
            line.appendChild(control);
            return control;
        };
        const shownFields = fieldsOf[e.type] || [];
        fields.filter(([key]) => shownFields.includes(key)).forEach(([key, label, kind]) => {
            const field = row(label, make("input"));
            field.dataset.prop = key;
            field.type = kind;
            field.value = p[key] === undefined ? "" : String(p[key]);
            field.addEventListener("input", () => {
                if (field.value === "") delete p[key];
                else p[key] = kind === "number" ? Number(field.value) : field.value;
                state.pending = true;
            });
            field.addEventListener("change", () => { render(); commit(); });
        });
        if (e.type === "button") {
            const mode = row("Režim", make("select"));
            [["momentary", "Stisk"], ["set", "Nastavit"], ["toggle", "Přepnout"]].forEach(([v, label]) => {
                mode.appendChild(make("option", "", label)).value = v;
            });
            mode.value = text(p.mode, "momentary");
            mode.addEventListener("change", () => { p.mode = mode.value; commit(); });
        }
        if (e.type === "image") {
            const file = row("Obrázek", make("input"));
            file.type = "file";
            file.accept = "image/png,image/jpeg,image/gif,image/bmp";
            file.addEventListener("change", () => {
                const chosen = file.files && file.files[0];
                if (!chosen) return;
                const reader = new FileReader();
                reader.onload = () => {
                    const url = safeImage(String(reader.result));
                    if (!url) { window.alert("Soubor není obrázek PNG, JPEG, GIF ani BMP."); return; }
                    p.src = url.slice(url.indexOf(",") + 1);
                    render();
                    commit();
                };
                reader.readAsDataURL(chosen);
            });
        }
        const variable = row("Proměnná", make("select"));
        variable.id = "variable";
        variable.appendChild(make("option", "", "— žádná —")).value = "";
        const signals = variable.appendChild(make("optgroup"));
        signals.label = "Signály";
        state.signals.forEach((s, i) => {
            signals.appendChild(make("option", "", text(s.name, text(s.key, "")))).value = "s" + i;
        });
        const inputs = variable.appendChild(make("optgroup"));
        inputs.label = "Vstupy bloků";
        state.inputs.forEach((s, i) => { inputs.appendChild(make("option", "", text(s.name, ""))).value = "i" + i; });
        const current = bindingKey(e.binding);
        const at = state.signals.findIndex((s) => s.key === current);
        variable.value = at < 0 ? "" : "s" + at;
        variable.addEventListener("change", () => {
            const choice = variable.value;
            if (choice === "") {
                delete e.binding;
                commit();
            } else if (choice[0] === "s") {
                const binding = bindingOfKey(text(state.signals[Number(choice.slice(1))].key, ""));
                if (binding) { e.binding = binding; render(); commit(); }
            } else {
                const entry = state.inputs[Number(choice.slice(1))];
                send({ t: "addVariable", element: text(e.id, ""), module: number(entry.module, 0),
                    pin: number(entry.pin, 0), param: entry.param === true });
            }
        });
    }

    // Select, move and resize with the pointer, in design units.
    function editPointer() {
        let drag = null;
        byId("stage").addEventListener("pointerdown", (event) => {
            if (state.mode !== "edit") return;
            const node = event.target.closest(".element");
            if (!node) {
                state.selectedId = null;
                render();
                return;
            }
            event.preventDefault();
            const e = node.orvaneElement;
            const edge = event.target.dataset.edge || null;
            if (e.id !== state.selectedId) {
                state.selectedId = e.id;
                render();
            }
            drag = { e: e, edge: edge, x: event.clientX, y: event.clientY, moved: false,
                start: [number(e.x, 0), number(e.y, 0), number(e.w, 100), number(e.h, 30)] };
        });
        window.addEventListener("pointermove", (event) => {
            if (!drag) return;
            const dx = Math.round((event.clientX - drag.x) / (state.scale || 1));
            const dy = Math.round((event.clientY - drag.y) / (state.scale || 1));
            const [x, y, w, h] = drag.start;
            if (drag.edge === null) {
                drag.e.x = x + dx;
                drag.e.y = y + dy;
            } else {
                if (drag.edge.includes("e")) drag.e.w = Math.max(4, w + dx);
                if (drag.edge.includes("s")) drag.e.h = Math.max(4, h + dy);
            }
            drag.moved = drag.moved || dx !== 0 || dy !== 0;
            state.pending = drag.moved;
            const node = byId("stage").querySelector(".element.selected");
            if (node) {
                node.style.left = drag.e.x + "px";
                node.style.top = drag.e.y + "px";
                node.style.width = drag.e.w + "px";
                node.style.height = drag.e.h + "px";
            }
        });
        window.addEventListener("pointerup", () => {
            if (drag && drag.moved) commit();
            drag = null;
        });
        window.addEventListener("keydown", (event) => {
            if (state.mode === "edit" && event.key === "Delete" &&
                !/INPUT|SELECT|TEXTAREA/.test(document.activeElement.tagName)) removeSelected();
        });
    }
    function editToolbar() {
        const bar = byId("editbar");
        if (!bar) return;
        const kind = bar.appendChild(make("select"));
        elementTypes.forEach((t) => { kind.appendChild(make("option", "", t)).value = t; });
        const button = (label, action) => {
            const b = bar.appendChild(make("button", "", label));
            b.dataset.action = label;
            b.addEventListener("click", action);
        };
        button("Přidat prvek", () => addElement(kind.value));
        button("Smazat prvek", removeSelected);
        button("Nová stránka", () => pageAction("add"));
        button("Přejmenovat", () => pageAction("rename"));
        button("◀", () => pageAction("left"));
        button("▶", () => pageAction("right"));
        button("Odebrat stránku", () => pageAction("remove"));
        button("Přidat stanici", () => send({ t: "addStation" }));
        button("Nahrát do desky", () => send({ t: "boardUpload" }));
    }

    // ----- transports -----
    function hostTransport() {
        new QWebChannel(qt.webChannelTransport, (channel) => {
            window.Orvane.bridge = channel.objects.orvane;
            post = (text) => window.Orvane.bridge.post(text);
            send({ t: "ready" });
        });
    }
    function randomId() {
        const bytes = new Uint8Array(16);
        crypto.getRandomValues(bytes);
        return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    }
    function remoteTransport() {
        const client = randomId();
        let seq = 0, last = 0;
        post = (body) => {
            fetch("/send?c=" + client, { method: "POST", body: body,
                headers: { "Content-Type": "application/json" } }).catch(() => lost(true));
        };
        const lost = (yes) => {
            byId("lost").hidden = !yes;
        };
        const poll = () => {
            setTimeout(() => {
                last = Date.now();
                fetch("/poll?c=" + client + "&n=" + seq, { cache: "no-store" })
                    .then((answer) => {
                        if (!answer.ok) throw new Error(String(answer.status));
                        return answer.json();
                    })
                    .then((answer) => {
                        lost(false);
                        if (Number.isInteger(answer.seq)) seq = answer.seq;
                        list(answer.messages).forEach(receive);
                        poll();
                    })
                    .catch(() => {
                        lost(true);
                        setTimeout(poll, 2000);
                    });
            }, Math.max(0, last + 500 - Date.now()));
        };
        poll();
    }

    window.Orvane = {
        receive: receive,
        flush: () => { if (state.pending) commit(); }
    };
    window.addEventListener("resize", fit);
    if (pageKind === "host") {
        editToolbar();
        editPointer();
        render();
        hostTransport();
    } else {
        render();
        remoteTransport();
    }
})();
