// Manipuladores de eventos e conclusões da visão web: um objeto COM que
// implementa a interface do cabeçalho do SDK e chama uma função nossa.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace marlune::windows {

using Microsoft::WRL::ComPtr;

// Todas as interfaces de manipulador do SDK têm um Invoke de dois argumentos.
template <class I, class Assinatura = decltype(&I::Invoke)>
class Manipulador;

template <class I, class C, class A, class B>
class Manipulador<I, HRESULT (STDMETHODCALLTYPE C::*)(A, B)> final : public I {
 public:
  using Funcao = std::function<HRESULT(A, B)>;

  Manipulador(const IID& iid, Funcao f) : iid_(iid), f_(std::move(f)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** saida) override {
    if (!saida) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *saida = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *saida = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++referencias_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --referencias_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(A a, B b) override { return f_ ? f_(a, b) : S_OK; }

 private:
  const IID& iid_;
  Funcao f_;
  std::atomic<ULONG> referencias_{1};
};

// O objeto nasce com uma referência, que o ComPtr assume.
template <class I>
ComPtr<I> manipulador(const IID& iid, typename Manipulador<I>::Funcao f) {
  ComPtr<I> p;
  p.Attach(new Manipulador<I>(iid, std::move(f)));
  return p;
}

// Um texto largo que a visão aloca e nós soltamos.
class TextoCom {
 public:
  TextoCom() = default;
  TextoCom(const TextoCom&) = delete;
  TextoCom& operator=(const TextoCom&) = delete;
  ~TextoCom() { CoTaskMemFree(p_); }
  LPWSTR* saida() { return &p_; }
  const wchar_t* get() const { return p_ ? p_ : L""; }

 private:
  LPWSTR p_ = nullptr;
};

}  // namespace marlune::windows
