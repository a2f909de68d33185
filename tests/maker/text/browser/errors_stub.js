// Loaded first by every page: keeps every error the page raises, syntax errors included.
window.__errors = [];
window.addEventListener("error", (event) => window.__errors.push(String(event.message)));
window.TumblePad = {};
