#include "platform/gtk/web/drop_events_script.h"

#include <string_view>

namespace halvik::platform {
namespace {

// Made once per document in the world; every entry point starts with it.
constexpr std::string_view kLibrary = R"JS(
const drops = globalThis.shellDrops ??= (() => {
  let current = null;  // {el, x, y}: where the last drag event went
  let types = [];
  // The element under the point, inside the frames of the page's origin it lies in.
  const under = (x, y) => {
    let el = document.elementFromPoint(x, y);
    while (el && (el.localName === 'iframe' || el.localName === 'frame')) {
      let inner = null;
      try { inner = el.contentDocument; } catch (e) {}
      if (!inner) break;
      const box = el.getBoundingClientRect();
      const [innerX, innerY] = [x - box.left - el.clientLeft, y - box.top - el.clientTop];
      const next = inner.elementFromPoint(innerX, innerY);
      if (!next) break;
      [el, x, y] = [next, innerX, innerY];
    }
    return {el: el || document.documentElement, x, y};
  };
  const transfer = (files) => {
    const data = new DataTransfer();
    for (const file of files) data.items.add(file);
    return data;
  };
  const standIns = () => transfer(types.map((type) => new File([], '', {type})));
  const fire = (type, at, data, relatedTarget = null) => {
    const event = new DragEvent(type, {
      bubbles: true, cancelable: type !== 'dragleave', composed: true, clientX: at.x, clientY: at.y,
      screenX: screenX + at.x, screenY: screenY + at.y, view: at.el.ownerDocument.defaultView,
      dataTransfer: data, relatedTarget});
    at.el.dispatchEvent(event);
    return event;
  };
  const leave = () => {
    if (current && current.el.isConnected) fire('dragleave', current, standIns());
    current = null;
  };
  const over = (x, y, dropped) => {
    types = dropped;
    const at = under(x, y);
    if (!current || current.el !== at.el) {
      const before = current;
      fire('dragenter', at, standIns(), before && before.el);
      if (before && before.el.isConnected) fire('dragleave', before, standIns(), at.el);
    }
    current = at;
    return fire('dragover', at, standIns()).defaultPrevented;
  };
  // The input lives in a closed shadow tree: the page cannot reach it, and its events stay there.
  const drop = (x, y, token) => new Promise((resolve) => {
    // Where the last dragover went, at the point of the drop in that element's frame.
    const point = under(x, y);
    const at = current && current.el.isConnected ? {...point, el: current.el} : point;
    current = null;
    const host = document.createElement('span');
    host.style.display = 'none';
    const root = host.attachShadow({mode: 'closed'});
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.accept = token;
    for (const type of ['click', 'input', 'change', 'cancel']) root.addEventListener(type, (e) => e.stopPropagation());
    root.append(input);
    const end = (files) => {
      host.remove();
      if (files.length) fire('drop', at, transfer(files)); else fire('dragleave', at, transfer([]));
      resolve(files.length || -1);
    };
    input.addEventListener('change', () => end([...input.files]), {once: true});
    input.addEventListener('cancel', () => end([]), {once: true});
    document.documentElement.append(host);
    try {
      input.showPicker();
    } catch (e) {
      end([]);
    }
  });
  return {over, leave, drop};
})();
)JS";

std::string withLibrary(std::string_view call) {
    std::string script(kLibrary);
    script += call;
    return script;
}

}  // namespace

std::string dropOverScript() {
    return withLibrary("return drops.over(x, y, count ? types.split('\\n') : []);");
}

std::string dropLeaveScript() {
    return withLibrary("drops.leave();");
}

std::string dropScript() {
    return withLibrary("return await drops.drop(x, y, token);");
}

}  // namespace halvik::platform
