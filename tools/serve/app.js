// Results as you type: the search form's page is fetched for what is in
// the box and its results take the place of the ones shown. The page
// itself is made by the server, escaped there; this script moves whole
// elements of it and never writes markup. Without the script the form
// submits as usual.
"use strict";

(function () {
  const form = document.getElementById("find");
  const results = document.getElementById("results");
  if (!form || !results) return;
  let pending = null;
  let timer = 0;

  function addressOf() {
    const params = new URLSearchParams(new FormData(form));
    if (!params.get("q")) params.delete("fold");
    const query = params.toString();
    return form.getAttribute("action") + (query ? "?" + query : "");
  }

  async function refresh() {
    const address = addressOf();
    if (pending) pending.abort();
    pending = new AbortController();
    try {
      const answer = await fetch(address, { signal: pending.signal, credentials: "same-origin" });
      const page = new DOMParser().parseFromString(await answer.text(), "text/html");
      const fresh = page.getElementById("results");
      if (!fresh) return;
      const current = document.getElementById("results");
      // A query still being typed (an open quote) keeps the hits shown.
      if (fresh.dataset.state === "problem" && form.q.value !== "") {
        current.dataset.pending = "true";
        return;
      }
      current.replaceWith(document.importNode(fresh, true));
      history.replaceState(null, "", address);
    } catch (error) {
      if (error.name !== "AbortError") throw error;
    }
  }

  function soon() {
    clearTimeout(timer);
    timer = setTimeout(refresh, 150);
  }

  form.q.addEventListener("input", soon);
  form.fold.addEventListener("change", refresh);
  form.romaji.addEventListener("change", refresh);
})();
