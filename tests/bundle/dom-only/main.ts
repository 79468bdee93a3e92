// Uses what a browser offers and the engine does not: the check must refuse it.
Kavri.registerApp("KavriApp", async () => {
  const answer = await fetch("https://example.com/");
  document.title = String(answer.status);
});
